/*
 * Pairs Polish and English texts for Cabrillo messages; {0} marks the file's place and must stay
 * in both languages.
 */
#pragma once
#include "base/messages.hpp"

namespace korvale::cabrillo {

inline constexpr Message kNoContestContacts{"Brak łączności z tych zawodów.", "No contacts from this contest."};
inline constexpr Message kCannotSave{"nie można zapisać pliku {0}", "cannot save the file {0}"};
inline constexpr Message kNoQsoLines{"w pliku Cabrillo nie ma linii QSO:", "the Cabrillo file has no QSO: lines"};

}  // namespace korvale::cabrillo
