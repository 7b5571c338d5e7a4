#pragma once
// The built-in country data: the country table (callsign prefixes and exact
// callsigns to an entity record) and the DXCC entity names, parsed once from
// the embedded texts and shared read-only afterwards.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace korvale::cty {

// Where a callsign belongs. The continent text refers into the table's
// text: for the built-in table that lives as long as the process.
struct CountryEntry {
    std::string_view continent;  // two letters as the table writes them
    std::int32_t latitude = 0;   // hundredths of a degree, north positive
    std::int32_t longitude = 0;  // hundredths of a degree, east positive
    std::uint16_t dxcc = 0;
    std::uint8_t cq_zone = 0;
    std::uint8_t itu_zone = 0;
    bool operator==(const CountryEntry&) const = default;
};

// Keys are upper case as the text writes them and compared byte for byte;
// they refer into the parsed text.
struct CountryTable {
    std::unordered_map<std::string_view, CountryEntry> exact_calls;
    std::unordered_map<std::string_view, CountryEntry> prefixes;
    std::size_t longest_prefix = 0;  // longest key of prefixes, in bytes
};

// Code text ("291") to entity name; code "0" (no entity) is never in it.
using DxccNames = std::map<std::string, std::string, std::less<>>;

// A text in the cty.csv format. Lines that do not read are skipped; a key
// met again takes the later entry. The table refers into the text, which
// must outlive it. Pinned by the Parsing tests of country_table_test.cpp.
CountryTable parse_country_table(std::string_view text);

// One token of a prefix list (without the '=' of an exact call): the key and
// the base entry with the token's zone and continent overrides applied.
// Position and UTC-offset overrides are read past and ignored.
std::pair<std::string_view, CountryEntry> cty_parse_prefix(std::string_view token, CountryEntry base);

// A JSON array of {"code", "name", ...}; other keys are ignored, and a text
// that does not read gives no names at all.
DxccNames parse_dxcc_names(std::string_view json_text);

// The built-in tables, built on first use by exactly one caller.
const CountryTable& load_country_table();
const DxccNames& load_dxcc_names();

// The built-in country table's edition date ("2023-05-02").
std::string_view country_table_version() noexcept;

}  // namespace korvale::cty
