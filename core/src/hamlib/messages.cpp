/*
 * Pairs Polish and English texts and hands out the one tr selects at the moment of the call, so
 * callers get a plain string and need no message header.
 */
#include "hamlib/messages.hpp"

#include "base/messages.hpp"

namespace korvale::hamlib {
namespace {

constexpr Message kChooseModel{"Wybierz model z listy Hamlib.", "Choose a model from Hamlib's list."};
constexpr Message kChoosePort{"Wybierz port radia.", "Choose the port of the device."};
constexpr Message kUnknownSpeed{"Nieznana prędkość portu.", "Unknown port speed."};

}  // namespace

std::string choose_model_message() { return tr(kChooseModel); }
std::string choose_port_message() { return tr(kChoosePort); }
std::string unknown_speed_message() { return tr(kUnknownSpeed); }

}  // namespace korvale::hamlib
