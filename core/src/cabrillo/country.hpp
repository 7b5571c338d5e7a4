#pragma once
// What the Cabrillo side needs of the country data: the country of a
// callsign. The caller passes the lookup, so the log writer and the session
// suggestions run without country tables in tests.
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace korvale::cabrillo {

struct Country {
    std::uint16_t dxcc = 0;
    std::uint8_t cq_zone = 0;
    std::uint8_t itu_zone = 0;
    bool operator==(const Country&) const = default;
};

// None when the callsign belongs to no known country. An empty function
// finds no country for any callsign.
using CountryOf = std::function<std::optional<Country>(std::string_view callsign)>;

}  // namespace korvale::cabrillo
