/*
 * Parses the comma-separated country text and the JSON entity list into lookup tables.
 * parse_country_table cuts the text into lines, add_line makes a base entry from the columns of
 * each, and cty_parse_prefix applies a token's own overrides to a copy of that entry. Lines that
 * do not parse are skipped without a report, and an entity list that does not read gives no names.
 * The country table's keys are views into the parsed text, which therefore has to outlive the
 * table. The load functions parse on first use and then return the same object.
 */
#include "cty/country_table.hpp"

#include <cmath>
#include <limits>
#include <vector>

#include "base/numbers.hpp"
#include "base/text.hpp"
#include "cty/embedded.hpp"
#include "json/json.hpp"

namespace korvale::cty {

namespace {

// Hundredths of a degree; what does not read, and not-a-number, is 0, and
// values past the 32-bit range stop at its ends.
std::int32_t hundredths(std::string_view column) {
    const auto degrees = numbers::parse_double(text::trim(column));
    if (!degrees || std::isnan(*degrees)) return 0;
    const double v = std::round(*degrees * 100.0);
    // Converting a double outside the 32-bit range to an integer is undefined, so both ends are
    // tested before the cast. Infinities stop here too.
    if (v >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (v <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

std::int32_t negated(std::int32_t v) {
    // The smallest 32-bit value has no positive counterpart, and negating it would overflow.
    return v == std::numeric_limits<std::int32_t>::min() ? std::numeric_limits<std::int32_t>::max() : -v;
}

// Calls f for each piece between runs of white space.
template <class F>
void for_each_word(std::string_view s, F&& f) {
    std::size_t pos = 0, start = 0;
    bool in_word = false;
    while (pos < s.size()) {
        // Decoding moves pos past the character, so its start is kept to end a word before the
        // white space and to begin one at its first byte.
        const std::size_t here = pos;
        const char32_t c = text::next_code_point(s, pos);
        const bool space = text::is_white_space(c);
        if (space && in_word) f(s.substr(start, here - start));
        if (!space && !in_word) start = here;
        in_word = !space;
    }
    if (in_word) f(s.substr(start));
}

void add_line(CountryTable& table, std::string_view line) {
    std::string_view columns[10];
    std::size_t n = 0;
    for (std::size_t from = 0;;) {
        const std::size_t comma = line.find(',', from);
        // Tested before the store, so that an extra column drops the line instead of writing past
        // the array.
        if (n == 10) return;  // an eleventh column
        columns[n++] = line.substr(from, comma == std::string_view::npos ? std::string_view::npos : comma - from);
        if (comma == std::string_view::npos) break;
        from = comma + 1;
    }
    if (n != 10) return;
    // A line whose entity or zone number does not read is dropped whole, whereas a coordinate that
    // does not read only becomes 0.
    const auto dxcc = numbers::parse_unsigned<std::uint16_t>(columns[2]);
    const auto cq = numbers::parse_unsigned<std::uint8_t>(columns[4]);
    const auto itu = numbers::parse_unsigned<std::uint8_t>(columns[5]);
    if (!dxcc || !cq || !itu) return;
    CountryEntry base;
    base.continent = columns[3];
    base.latitude = hundredths(columns[6]);
    // A column of -21.00 reads as -2100 and is stored as 2100, so east is positive in the table.
    base.longitude = negated(hundredths(columns[7]));  // the file counts west positive
    base.dxcc = *dxcc;
    base.cq_zone = *cq;
    base.itu_zone = *itu;

    std::string_view list = columns[9];
    while (!list.empty() && list.back() == ';') list.remove_suffix(1);
    for_each_word(list, [&](std::string_view token) {
        // for_each_word passes no empty piece, so front() is valid. A lone "=" leaves an empty
        // token, whose empty key is skipped below.
        const bool exact = token.front() == '=';
        if (exact) token.remove_prefix(1);
        const auto [key, entry] = cty_parse_prefix(token, base);
        if (key.empty()) return;
        if (exact) {
            table.exact_calls.insert_or_assign(key, entry);
        } else {
            // A key listed again replaces the earlier entry. Only prefixes count towards
            // longest_prefix, since exact calls are looked up whole and not by length.
            table.prefixes.insert_or_assign(key, entry);
            if (key.size() > table.longest_prefix) table.longest_prefix = key.size();
        }
    });
}

char closer_of(char opener) {
    switch (opener) {
        case '(': return ')';
        case '[': return ']';
        case '<': return '>';
        case '{': return '}';
        default: return '~';
    }
}

struct Entity {
    std::string code;
    std::string name;
};
constexpr auto json_record(json::type_t<Entity>) {
    return json::record<Entity>("Entity", json::field("code", &Entity::code), json::field("name", &Entity::name))
        .skipping_unknown();
}

}  // namespace

CountryTable parse_country_table(std::string_view text) {
    CountryTable table;
    while (!text.empty()) {
        const std::size_t lf = text.find('\n');
        std::string_view line = text.substr(0, lf);
        // The line feed goes with its line, so every round shortens the text; a last line without
        // one uses up the rest.
        text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
        if (lf != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        add_line(table, line);
    }
    return table;
}

// The key ends at the first opener, and the groups after it change only the entry passed by value.
// UA9(18)[30]{AS} gives the key UA9 with CQ zone 18, ITU zone 30 and continent AS. Groups in <> or
// ~~ are stepped over, and a zone that does not read keeps the base value.
std::pair<std::string_view, CountryEntry> cty_parse_prefix(std::string_view token, CountryEntry entry) {
    std::size_t at = token.find_first_of("([<{~");
    const std::string_view key = token.substr(0, at);
    // Without an opener, at is npos: the key is the whole token and the loop does not run.
    while (at < token.size()) {
        const char opener = token[at];
        const std::size_t close = token.find(closer_of(opener), at + 1);
        // An unclosed group ends the parse, but overrides read before it stay.
        if (close == std::string_view::npos) break;
        const std::string_view inside = token.substr(at + 1, close - at - 1);
        if (opener == '(') {
            if (const auto cq = numbers::parse_unsigned<std::uint8_t>(inside)) entry.cq_zone = *cq;
        } else if (opener == '[') {
            if (const auto itu = numbers::parse_unsigned<std::uint8_t>(inside)) entry.itu_zone = *itu;
        } else if (opener == '{') {
            entry.continent = inside;
        }
        at = close + 1;
    }
    return {key, entry};
}

DxccNames parse_dxcc_names(std::string_view json_text) {
    std::vector<Entity> entities;
    try {
        entities = json::from_text<std::vector<Entity>>(json_text);
    } catch (const Error&) {
        return {};
    }
    DxccNames names;
    // Code "0" gets no name, so a contact whose DXCC is 0 has no COUNTRY filled in. If a code
    // repeats, its last name stays.
    for (Entity& e : entities)
        if (e.code != "0") names.insert_or_assign(std::move(e.code), std::move(e.name));
    return names;
}

const CountryTable& load_country_table() {
    static const CountryTable table = parse_country_table(embedded::country_table_text());
    return table;
}

const DxccNames& load_dxcc_names() {
    static const DxccNames names = parse_dxcc_names(embedded::dxcc_entity_list_text());
    return names;
}

std::string_view country_table_version() noexcept { return text::trim(embedded::country_table_edition()); }

}  // namespace korvale::cty
