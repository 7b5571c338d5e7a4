#pragma once
// The request handlers' own messages.
#include "base/messages.hpp"

namespace korvale::handlers {

inline constexpr Message kNoSuchWorkProfile{"nie ma takiego profilu pracy", "there is no such work profile"};
inline constexpr Message kNothingToExport{"Brak łączności do eksportu.", "No contacts to export."};

}  // namespace korvale::handlers
