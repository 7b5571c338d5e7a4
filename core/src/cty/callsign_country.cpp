/*
 * Finds the DXCC entity of a callsign and writes what follows from it into blank fields of a
 * contact. The lookup normalises the text, tries it as an exact call, drops known suffixes and
 * tries again, then reduces the parts to one text and searches for its longest listed prefix. The
 * fillers hand the result to fill_fields, which ends in fill_country on every path, so COUNTRY can
 * be filled even when the callsign gives no entity.
 */
#include "cty/callsign_country.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "base/numbers.hpp"
#include "base/text.hpp"

namespace korvale::cty {

namespace {

constexpr std::array<std::string_view, 13> kDroppedSuffixes{"P",  "M",  "A",  "B",  "R",   "J",   "LH",
                                                            "AG", "AE", "KT", "YL", "QRP", "QRPP"};

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_callsign_char(char c) { return is_digit(c) || (c >= 'A' && c <= 'Z') || c == '/'; }

std::optional<CountryEntry> find(const std::unordered_map<std::string_view, CountryEntry>& map, std::string_view key) {
    const auto it = map.find(key);
    if (it == map.end()) return std::nullopt;
    return it->second;
}

// The text whose prefixes place the callsign, from its parts after the
// suffixes are gone; empty when nothing can place it.
std::string prefix_text(const std::vector<std::string_view>& parts) {
    if (parts.size() == 1) return std::string(parts[0]);
    // Only the last digit is replaced: SP9XYZ/4 becomes SP4XYZ, and 3Z9AB/4 becomes 3Z4AB with its
    // leading 3 kept. A first part without a digit gives an empty text and so no entity.
    if (parts.size() == 2 && parts[1].size() == 1 && is_digit(parts[1][0])) {
        std::string moved(parts[0]);
        const auto last_digit = moved.find_last_of("0123456789");
        if (last_digit == std::string::npos) return {};
        moved[last_digit] = parts[1][0];
        return moved;
    }
    std::string_view best;
    for (std::string_view part : parts) {
        const bool qualifies = std::any_of(part.begin(), part.end(), [](char c) { return !is_digit(c); });
        // Empty parts and parts of digits only never qualify, and the strict comparison lets the
        // first of equally short parts win. OK1/SP9XYZ/4 therefore gives OK1, not 4.
        if (qualifies && (best.empty() || part.size() < best.size())) best = part;
    }
    return std::string(best);
}

bool is_blank(const model::Qso& qso, const std::string& name) {
    const auto it = qso.fields.find(name);
    return it == qso.fields.end() || text::trim(it->second).empty();
}

// Sets a blank field; true when it was blank.
bool fill_blank(model::Qso& qso, const std::string& name, std::string value) {
    if (!is_blank(qso, name)) return false;
    qso.fields.insert_or_assign(name, std::move(value));
    return true;
}

const std::string kDxcc = "DXCC", kCont = "CONT", kCqz = "CQZ", kItuz = "ITUZ", kCountry = "COUNTRY";

// The names are fetched only for a contact that has a DXCC field, so the
// built-in list is built on the first fill that needs it.
template <class Names>
bool fill_country(model::Qso& qso, Names&& names_of) {
    const bool country_blank = is_blank(qso, kCountry);
    const auto dxcc = qso.fields.find(kDxcc);
    if (dxcc == qso.fields.end()) return false;
    const DxccNames& names = names_of();
    const auto name = names.find(text::trim(dxcc->second));
    if (name == names.end() || !country_blank) return false;
    qso.fields.insert_or_assign(kCountry, name->second);
    return true;
}

template <class Names>
bool fill_fields(const std::optional<CountryEntry>& entity, model::Qso& qso, Names&& names_of) {
    if (!entity) return fill_country(qso, names_of);
    // A DXCC already in the contact outranks the callsign. If it does not read as a number or
    // differs from the entity's, continent and zones stay as they are, so that they cannot come
    // from another entity, and COUNTRY follows the contact's own number.
    if (!is_blank(qso, kDxcc)) {
        const auto given = numbers::parse_unsigned<std::uint16_t>(text::trim(qso.fields.at(kDxcc)));
        if (!given || *given != entity->dxcc) return fill_country(qso, names_of);
    }
    // DXCC is written first because fill_country reads it back from the contact. The |= makes
    // every fill run, even after an earlier one has written.
    bool wrote = fill_blank(qso, kDxcc, std::to_string(entity->dxcc));
    wrote |= fill_blank(qso, kCont, std::string(entity->continent));
    wrote |= fill_blank(qso, kCqz, std::to_string(entity->cq_zone));
    wrote |= fill_blank(qso, kItuz, std::to_string(entity->itu_zone));
    // fill_country stands on the left so that it still runs when wrote is already true.
    return fill_country(qso, names_of) || wrote;
}

}  // namespace

std::optional<CountryEntry> cty_entity_for_call(const CountryTable& table, std::string_view callsign) {
    const std::string call = text::ascii_upper(text::trim(callsign));
    if (call.empty() || !std::all_of(call.begin(), call.end(), is_callsign_char)) return std::nullopt;
    // This comes before the /MM and /AM refusal, so a full call listed as exact is found whatever
    // its suffix.
    if (auto hit = find(table.exact_calls, call)) return hit;

    std::vector<std::string_view> parts;
    // The parts are views into call. A trailing or doubled slash yields an empty part: "SP9XYZ/"
    // splits into "SP9XYZ" and "".
    for (std::size_t from = 0;;) {
        const std::size_t slash = call.find('/', from);
        parts.push_back(
            std::string_view(call).substr(from, slash == std::string::npos ? std::string::npos : slash - from));
        if (slash == std::string::npos) break;
        from = slash + 1;
    }
    if (parts.size() >= 2 && (parts.back() == "MM" || parts.back() == "AM")) return std::nullopt;
    const std::size_t all_parts = parts.size();
    // Suffixes go one by one from the end, so SP9XYZ/P/QRP becomes SP9XYZ. The first part stays
    // even if it is in the list.
    while (parts.size() >= 2 &&
           std::find(kDroppedSuffixes.begin(), kDroppedSuffixes.end(), parts.back()) != kDroppedSuffixes.end())
        parts.pop_back();
    if (parts.size() != all_parts) {
        // the parts left are the front of the callsign, slashes included
        const std::string_view rest(call.data(),
                                    static_cast<std::size_t>(parts.back().data() + parts.back().size() - call.data()));
        if (auto hit = find(table.exact_calls, rest)) return hit;
    }

    const std::string text = prefix_text(parts);
    // Longer prefixes win, and lengths beyond the table's longest key are not tried. With a
    // longest prefix of 4, SP9XYZ is looked up as SP9X, SP9, SP and S; an empty text is not looked
    // up at all.
    for (std::size_t n = std::min(text.size(), table.longest_prefix); n > 0; --n)
        if (auto hit = find(table.prefixes, std::string_view(text).substr(0, n))) return hit;
    return std::nullopt;
}

std::optional<CountryEntry> cty_entity_for_call(std::string_view callsign) {
    return cty_entity_for_call(load_country_table(), callsign);
}

bool cty_fill_fields(const CountryTable& table, const DxccNames& names, model::Qso& qso) {
    // The explicit reference return type matters: without it the lambda would return a copy of the
    // whole map.
    return fill_fields(cty_entity_for_call(table, qso.call), qso, [&]() -> const DxccNames& { return names; });
}

bool cty_fill_fields(model::Qso& qso) { return fill_fields(cty_entity_for_call(qso.call), qso, load_dxcc_names); }

bool cty_fill_country(const DxccNames& names, model::Qso& qso) {
    return fill_country(qso, [&]() -> const DxccNames& { return names; });
}

bool cty_fill_country(model::Qso& qso) { return fill_country(qso, load_dxcc_names); }

}  // namespace korvale::cty
