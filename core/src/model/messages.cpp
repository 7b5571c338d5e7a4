#include "model/messages.hpp"

#include "base/messages.hpp"

namespace korvale::model {
namespace {

constexpr Message kReferenceForm{"wpisz referencję jako KOD albo PROGRAM:KOD, np. PGA:WA01",
                                 "enter the reference as CODE or PROGRAM:CODE, e.g. PGA:WA01"};

}  // namespace

std::string reference_form_message() { return tr(kReferenceForm); }

}  // namespace korvale::model
