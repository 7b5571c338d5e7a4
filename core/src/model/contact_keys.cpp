/*
 * Derives comparable keys from a contact's loosely typed text, so that different spellings of one
 * number or square tally together. Input that yields no key gives nullopt or is skipped, never an
 * error.
 */
#include "model/contact_keys.hpp"

#include <algorithm>
#include <cstdint>

#include "base/numbers.hpp"
#include "base/text.hpp"
#include "model/locator.hpp"

namespace korvale::model {

std::optional<unsigned> field_number(const Qso& qso, std::string_view field, unsigned high) {
    const auto it = qso.fields.find(field);
    if (it == qso.fields.end()) return std::nullopt;
    // Parsing in 64 bits lets the range test see the full number: 4294967297 is refused instead of
    // wrapping to 1 in the cast below.
    const auto n = numbers::parse_unsigned<std::uint64_t>(text::trim(it->second));
    if (!n || *n < 1 || *n > high) return std::nullopt;
    return static_cast<unsigned>(*n);
}

// Going through the number makes " 014 " and "14" share the key "14".
std::optional<std::string> field_number_key(const Qso& qso, std::string_view field, unsigned high) {
    const auto n = field_number(qso, field, high);
    if (!n) return std::nullopt;
    return std::to_string(*n);
}

std::optional<std::string> grid_square_of(std::string_view locator) {
    std::string square = text::ascii_upper(text::trim(locator));
    if (square.size() < 4) return std::nullopt;
    // Cutting before the check means only the square counts: "jo91kx" gives "JO91" whatever
    // follows it.
    square.resize(4);
    if (!is_field_and_square(square)) return std::nullopt;
    return square;
}

std::vector<std::string> qso_grid_squares(const Qso& qso) {
    std::vector<std::string> out;
    const auto add = [&](std::string_view piece) {
        auto square = grid_square_of(piece);
        // The linear search keeps first-seen order, so the gridsquare's own square stays in front.
        if (square && std::find(out.begin(), out.end(), *square) == out.end()) out.push_back(std::move(*square));
    };
    add(qso.gridsquare);
    const auto vucc = qso.fields.find("VUCC_GRIDS");
    if (vucc == qso.fields.end()) return out;
    std::string_view rest = vucc->second;
    while (true) {
        const auto comma = rest.find(',');
        // Without a comma the count is npos and the piece is the whole rest, so the last piece is
        // added before the loop ends. "JO91,,JO92,JO91" adds JO91 and JO92.
        add(rest.substr(0, comma));
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return out;
}

bool is_reference_program(std::string_view name) noexcept {
    if (text::ascii_iequals(name, "WWFF")) return true;
    // The lower bound also keeps size() - 2 below from wrapping around.
    if (name.size() < 3 || name.size() > 6) return false;
    const bool plain = std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    });
    return plain && text::ascii_iequals(name.substr(name.size() - 2), "FF");
}

}  // namespace korvale::model
