#pragma once
// Turns a typed entry and the station settings into a contact record.
#include <expected>
#include <optional>
#include <string_view>

#include "base/error.hpp"
#include "model/entry.hpp"
#include "model/operating.hpp"
#include "model/qso.hpp"

namespace korvale::model {

// `logged_at` is the time of logging, "%Y-%m-%dT%H:%M:%SZ", used when the
// entry has no start. The contact is normalized and validated.
std::expected<Qso, Error> qso_from_entry(const Operating& operating, const Entry& entry, std::string_view logged_at);

// CODE or PROGRAM:CODE; a code alone takes the program of the station's
// first reference, else "SIG". None for a blank text.
std::expected<std::optional<Reference>, Error> parse_reference_input(const Operating& operating,
                                                                     std::string_view typed);

}  // namespace korvale::model
