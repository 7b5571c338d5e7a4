#pragma once
// What a contact counts as when logs are tallied: its DXCC entity and its
// four-character grid squares. Case changes are ASCII only. Pinned by
// core/tests/model/contact_keys_test.cpp.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/qso.hpp"

namespace korvale::model {

// The extra field of that name, trimmed, read as an optional '+' and digits
// and kept within [1, high]; written without sign or leading zeros.
std::optional<std::string> field_number_key(const Qso& qso, std::string_view field, unsigned high);
// The same number, unwritten.
std::optional<unsigned> field_number(const Qso& qso, std::string_view field, unsigned high);

// The entity of the field "DXCC": 1 to 999.
inline std::optional<std::string> qso_dxcc(const Qso& qso) { return field_number_key(qso, "DXCC", 999); }

// The square a locator text names: trimmed and upper-cased, at least four
// bytes, two letters A-R and two digits; their four characters.
std::optional<std::string> grid_square_of(std::string_view locator);

// The distinct squares of the gridsquare, then of the comma-separated pieces
// of "VUCC_GRIDS", in that order; pieces that name no square are skipped.
std::vector<std::string> qso_grid_squares(const Qso& qso);

// Whether a reference program belongs to the WWFF family: "WWFF" in any
// case, or 3 to 6 ASCII letters and digits ending in "FF" in either case.
bool is_reference_program(std::string_view name) noexcept;

}  // namespace korvale::model
