#pragma once
// Maidenhead locators: their forms, their points on the globe and the
// great-circle distance between two of them. Pinned by
// core/tests/model/locator_test.cpp.
#include <cstdint>
#include <optional>
#include <string_view>

namespace korvale::model {

// A Maidenhead locator of 4, 6 or 8 characters: letter and digit pairs
// alternating from letters, letters A-Z in either case.
bool is_grid_locator(std::string_view s) noexcept;

// The first four characters are a field pair (A-R, either case) and a square
// pair of digits.
bool is_field_and_square(std::string_view s) noexcept;

struct LatLon {
    double latitude = 0;   // degrees, north positive
    double longitude = 0;  // degrees, east positive
    bool operator==(const LatLon&) const = default;
};

// The centre of the locator's last cell. The text is trimmed and read in
// either case; it must be 2, 4, 6 or 8 characters: letters A-R, digits,
// letters A-X, digits, as far as it reaches. Anything else gives none.
std::optional<LatLon> locator_center(std::string_view locator);

// Kilometres along the great circle on a sphere of 12,742 km diameter,
// rounded to the nearest (halves away from zero).
std::uint32_t distance_km(LatLon a, LatLon b);

}  // namespace korvale::model
