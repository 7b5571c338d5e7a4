/*
 * Checks grid locators, converts them to the centre of their cell and measures the distance
 * between two points. The checks are independent of the conversion, which trims, ignores case and
 * applies its own letter ranges.
 */
#include "model/locator.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "base/text.hpp"

namespace korvale::model {

namespace {

bool in_range(char c, char low, char high) { return c >= low && c <= high; }
bool is_digit(char c) { return in_range(c, '0', '9'); }
bool is_letter(char c) { return in_range(c, 'A', 'Z') || in_range(c, 'a', 'z'); }
bool is_field_letter(char c) { return in_range(c, 'A', 'R') || in_range(c, 'a', 'r'); }

}  // namespace

// Pairs alternate between letters and digits, starting with letters. Any letter passes, so "ZZ00"
// is accepted here while locator_center returns nothing for it.
bool is_grid_locator(std::string_view s) noexcept {
    if (s.size() != 4 && s.size() != 6 && s.size() != 8) return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const bool letters = (i / 2) % 2 == 0;
        if (letters ? !is_letter(s[i]) : !is_digit(s[i])) return false;
    }
    return true;
}

// Only the first four characters are examined; whatever follows is ignored.
bool is_field_and_square(std::string_view s) noexcept {
    return s.size() >= 4 && is_field_letter(s[0]) && is_field_letter(s[1]) && is_digit(s[2]) && is_digit(s[3]);
}

std::optional<LatLon> locator_center(std::string_view locator) {
    const std::string s = text::ascii_upper(text::trim(locator));
    const std::size_t n = s.size();
    if (n != 2 && n != 4 && n != 6 && n != 8) return std::nullopt;
    const char low[] = {'A', 'A', '0', '0', 'A', 'A', '0', '0'};
    const char high[] = {'R', 'R', '9', '9', 'X', 'X', '9', '9'};
    for (std::size_t i = 0; i < n; ++i)
        if (!in_range(s[i], low[i], high[i])) return std::nullopt;
    const auto at = [&](std::size_t i) { return static_cast<double>(s[i] - low[i]); };

    // Each pair adds the offset of a smaller cell's south-west corner. For "JO62", J is 9 and O is
    // 14, giving longitude 0 and latitude 50; the digits add 12 and 2, and the half cell leads to
    // longitude 13, latitude 52.5.
    double longitude = 20 * at(0) - 180, latitude = 10 * at(1) - 90;
    // half of the last cell, so that the point is its centre
    double half_lon = 10, half_lat = 5;
    if (n >= 4) {
        longitude += 2 * at(2);
        latitude += at(3);
        half_lon = 1, half_lat = 0.5;
    }
    if (n >= 6) {
        longitude += at(4) / 12;
        latitude += at(5) / 24;
        half_lon = 1.0 / 24, half_lat = 1.0 / 48;
    }
    if (n == 8) {
        longitude += at(6) / 120;
        latitude += at(7) / 240;
        half_lon = 1.0 / 240, half_lat = 1.0 / 480;
    }
    return LatLon{latitude + half_lat, longitude + half_lon};
}

std::uint32_t distance_km(LatLon a, LatLon b) {
    constexpr double kRadiansPerDegree = 0.017453292519943295;
    constexpr double kEarthDiameterKm = 12742;
    const double phi1 = a.latitude * kRadiansPerDegree, phi2 = b.latitude * kRadiansPerDegree;
    const double dphi = phi2 - phi1;
    const double dlambda = (b.longitude - a.longitude) * kRadiansPerDegree;
    const double sin_dphi = std::sin(dphi / 2), sin_dlambda = std::sin(dlambda / 2);
    // Haversine formula; the diameter below already contains its factor of two. Opposite points
    // give h = 1 and 20015 km.
    const double h = sin_dphi * sin_dphi + std::cos(phi1) * std::cos(phi2) * sin_dlambda * sin_dlambda;
    // Rounding can push the root just above 1, where asin would yield NaN.
    const double km = std::round(kEarthDiameterKm * std::asin(std::min(1.0, std::sqrt(h))));
    // clamped before the conversion, which would be undefined out of range
    constexpr double kMax = std::numeric_limits<std::uint32_t>::max();
    // Written as a negation so that NaN, from coordinates that are not numbers, also gives 0.
    if (!(km > 0)) return 0;
    return km >= kMax ? std::numeric_limits<std::uint32_t>::max() : static_cast<std::uint32_t>(km);
}

}  // namespace korvale::model
