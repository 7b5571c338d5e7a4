#pragma once
// Reading a program file and attaching it to a logbook for one station.
// Only a definition signed by its author is taken: a bare template is
// refused with advice to sign it first, and a signature that does not
// verify stores nothing. Pinned by core/tests/programs/install_test.cpp.
#include <cstddef>
#include <string>
#include <string_view>

#include "programs/program.hpp"
#include "store/store.hpp"

namespace korvale::programs {

// A logbook lists at most this many programs, all stations together.
inline constexpr std::size_t kMaxPrograms = 256;

// Trimmed, ASCII letters upper-cased; at most 32 bytes of A-Z, 0-9 and
// "/", the empty text included; otherwise "invalid station callsign".
std::string normalize_station_callsign(std::string_view text);

// The unstored program of the file (active false), or the first refusal.
Program parse_program_file(std::string_view text, std::string_view station_callsign);

// A new program starts switched off; a higher version of the same id for
// the same station replaces the installed one, keeps its switch and carries
// its last report over; the same definition again writes nothing.
Program install_program(store::Store& store, std::string_view text, std::string_view station_callsign);

}  // namespace korvale::programs
