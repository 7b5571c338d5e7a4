/*
 * Checks the station settings, settles which radio and antenna are in use, and fills a contact
 * with the station's own details. Plain list texts are cut by split_list_value, while structured
 * equipment goes through pick_equipment_choice, which needs my_rig and band set before it runs.
 * operating_equipment_choices resets a context to its first radio, and operating_to_adif_fields
 * does the same on a private copy, so the caller's settings stay as they were. validate_operating
 * only reads, and stops at the first broken rule.
 */
#include "model/operating.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "base/text.hpp"
#include "model/bands.hpp"
#include "model/locator.hpp"

namespace korvale::model {

std::vector<std::string> split_list_value(std::string_view value) {
    std::vector<std::string> items;
    std::size_t start = 0;
    while (start <= value.size()) {
        const std::size_t end = value.find_first_of(",;", start);
        const std::string_view item =
            text::trim(value.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        // The first spelling wins: "Beam; beam, Loop" gives "Beam" and "Loop".
        const bool repeated = std::any_of(
            items.begin(), items.end(), [&](const std::string& earlier) { return text::ascii_iequals(earlier, item); });
        if (!item.empty() && !repeated) items.emplace_back(item);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return items;
}

// Works by position alone and does not check that the text is a locator: "jo62QM12AB" becomes
// "JO62qm12ab".
std::string normalize_grid_case(std::string_view locator) {
    // positions count characters; text that is not UTF-8 is counted in bytes
    const bool utf8 = text::is_valid_utf8(locator);
    std::string out;
    out.reserve(locator.size());
    std::size_t index = 0;
    for (std::size_t pos = 0; pos < locator.size(); ++index) {
        const std::size_t begin = pos;
        if (utf8)
            text::next_code_point(locator, pos);
        else
            ++pos;
        const std::string_view piece = locator.substr(begin, pos - begin);
        // Positions 0 and 1 are raised. From position 4 on, the first two of every four are
        // lowered (4, 5, 8, 9), and the digits between them pass through.
        if (index < 2)
            out += text::ascii_upper(piece);
        else if (index >= 4 && index % 4 < 2)
            out += text::ascii_lower(piece);
        else
            out += piece;
    }
    return out;
}

std::vector<Antenna> antennas_for_band(const std::vector<Antenna>& antennas, std::string_view band) {
    std::vector<Antenna> out;
    for (const Antenna& a : antennas) {
        if (a.bands.empty() || lists_band(a.bands, band)) out.push_back(a);
    }
    return out;
}

// Refreshes antenna_choices for the radio named by my_rig, then keeps or replaces my_antenna. The
// operator's own text is kept in every case, a manual pick while it is still on offer, and
// anything else gives way to the automatic choice.
void pick_equipment_choice(Operating& op) {
    // Without equipment, my_antenna may hold a list text, which must not be cleared here.
    if (op.equipment.empty()) return;
    const auto radio = std::find_if(op.equipment.begin(), op.equipment.end(),
                                    [&](const RadioEquipment& r) { return text::ascii_iequals(r.name, op.my_rig); });
    // Both flags are needed: antenna_custom without antenna_manual does not protect the text.
    const bool keep_custom = op.antenna_manual && op.antenna_custom;
    // A radio that is not in the equipment offers no antennas, so an earlier pick cannot stand.
    if (radio == op.equipment.end()) {
        op.antenna_choices.clear();
        if (!keep_custom) {
            op.my_antenna.clear();
            op.antenna_manual = op.antenna_custom = false;
        }
        return;
    }
    const std::vector<Antenna> candidates = antennas_for_band(radio->antennas, op.band);
    op.antenna_choices.clear();
    for (const Antenna& a : candidates) op.antenna_choices.push_back(a.name);
    // Only a single candidate is chosen by itself. With none or several the antenna becomes blank,
    // because the list order says nothing about which one is connected.
    const std::string automatic = candidates.size() == 1 ? candidates.front().name : std::string();
    // The choices above are already refreshed, so custom text still comes with a current list to
    // pick from.
    if (keep_custom) return;
    // A manual pick survives a change of band as long as the new band still offers it. The
    // comparison is exact, unlike the radio lookup, which ignores ASCII case.
    if (op.antenna_manual &&
        std::find(op.antenna_choices.begin(), op.antenna_choices.end(), op.my_antenna) != op.antenna_choices.end())
        return;
    op.my_antenna = automatic;
    op.antenna_manual = op.antenna_custom = false;
}

namespace {

std::unexpected<Error> broken(const char* message) { return std::unexpected(Error(message)); }

// Not blank, no white space at either end, at most 128 bytes, no control
// character, no list separator, and unlike every earlier name ignoring
// ASCII case.
template <class Earlier>
bool valid_equipment_name(const std::string& name, const Earlier& earlier, std::size_t count) {
    // A trimmed size that differs from the full size shows white space at an end.
    if (text::trim(name).empty() || text::trim(name).size() != name.size() || name.size() > 128) return false;
    // Separators are barred because chosen_equipment splits a name that is not marked custom:
    // "Beam, 10 m" would be recorded as "Beam".
    if (!text::free_of_controls(name) || name.find_first_of(",;") != std::string::npos) return false;
    // The caller passes the entry's own index as count, so a name is compared with those before it
    // and never with itself.
    for (std::size_t i = 0; i < count; ++i)
        if (text::ascii_iequals(earlier[i].name, name)) return false;
    return true;
}

// Optional sign, digits with an optional point (".5" and "5." pass), an
// optional exponent; "inf", "infinity" and "nan" read but are not finite.
bool valid_power(const std::string& power) {
    // Power is optional, so an empty text is valid.
    if (power.empty()) return true;
    if (power.size() > 16) return false;
    std::string_view t = power;
    const bool negative = t.front() == '-';
    // The sign is taken off before parsing because std::from_chars does not accept a leading '+'.
    if (t.front() == '+' || t.front() == '-') t.remove_prefix(1);
    std::size_t i = 0;
    std::size_t digits = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
    }
    if (digits == 0) return false;  // also the non-finite words
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        // An exponent needs at least one digit: "5e" and "5e+" are refused.
        const std::size_t start = i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
        if (i == start) return false;
    }
    // Anything left over is refused: "100W" stops at index 3 of 4.
    if (i != t.size()) return false;
    double value = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), value);
    // out of range is an infinity: not finite
    if (r.ec != std::errc() || !std::isfinite(value)) return false;
    // A minus sign is accepted only on zero: "-0" passes and "-5" does not.
    return !negative || value == 0;
}

// An empty callsign passes, since all_of holds for an empty range; a context may leave both
// callsigns unset.
bool valid_callsign(const std::string& call) {
    return call.size() <= 32 && std::all_of(call.begin(), call.end(), [](char c) {
               return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '-';
           });
}

// Leading zeros are dropped before the length is judged: "+0291" counts as "291" and passes,
// "1000" has four digits and fails, and a lone "+" fails.
bool valid_dxcc(std::string_view dxcc) {
    if (dxcc.empty()) return true;
    if (dxcc.front() == '+') dxcc.remove_prefix(1);
    if (dxcc.empty() || !std::all_of(dxcc.begin(), dxcc.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    while (dxcc.size() > 1 && dxcc.front() == '0') dxcc.remove_prefix(1);
    return dxcc.size() <= 3;
}

bool valid_locator(std::string_view grid) { return grid.empty() || is_grid_locator(grid); }

bool known_band(std::string_view band) { return band_named(band) != nullptr; }

// The accepted values of icon besides empty; the comparison is exact, so "Home" is refused.
constexpr std::array<std::string_view, 8> kStationMarks{"home",   "club",    "park",    "summit",
                                                        "island", "station", "contest", "portable"};

bool is_blank(std::string_view s) { return text::trim(s).empty(); }

}  // namespace

// The order of the checks decides which message a context with several faults gets, so moving a
// check can change the reported text.
std::expected<void, Error> validate_operating(const Operating& op) {
    if (op.equipment.size() > 32) return broken("too many radios");
    for (std::size_t r = 0; r < op.equipment.size(); ++r) {
        const RadioEquipment& radio = op.equipment[r];
        // Passing r as the count limits the duplicate test to the radios before this one.
        if (!valid_equipment_name(radio.name, op.equipment, r)) return broken("invalid or duplicate radio name");
        if (!valid_power(radio.power)) return broken("invalid radio power");
        if (radio.antennas.size() > 32) return broken("too many antennas");
        for (std::size_t a = 0; a < radio.antennas.size(); ++a) {
            const Antenna& antenna = radio.antennas[a];
            if (!valid_equipment_name(antenna.name, radio.antennas, a))
                return broken("invalid or duplicate antenna name");
            // Antenna bands must be known names, whereas the context's own band below is checked
            // for length only.
            if (antenna.bands.size() > 64 || !std::all_of(antenna.bands.begin(), antenna.bands.end(), known_band))
                return broken("invalid antenna band");
        }
    }
    // Without equipment these two texts may be lists, so their items are counted after splitting,
    // when blanks and repeats are gone.
    if (split_list_value(op.my_rig).size() > 32 || split_list_value(op.my_antenna).size() > 32)
        return broken("too many equipment choices");
    for (const auto* choices : {&op.rig_choices, &op.antenna_choices}) {
        if (choices->size() > 32 ||
            std::any_of(choices->begin(), choices->end(), [](const std::string& c) { return c.size() > 128; }))
            return broken("invalid equipment list");
    }
    if (!valid_callsign(op.station_callsign) || !valid_callsign(op.operator_))
        return broken("callsigns must be uppercase ASCII, digits or /");
    if (op.band.size() > 16) return broken("invalid band");
    if (op.mode.size() > 32) return broken("invalid mode");
    if (op.submode.size() > 32) return broken("invalid submode");
    if (op.contest_id.size() > 64) return broken("invalid contest identifier");
    for (const std::string* description :
         {&op.tx_pwr, &op.my_rig, &op.my_antenna, &op.my_city, &op.my_name, &op.my_country})
        if (description->size() > 128) return broken("station description is too long");
    if (op.references.size() > 32) return broken("too many references");
    if (!valid_dxcc(op.my_dxcc)) return broken("invalid station DXCC");
    for (const Reference& ref : op.references) {
        // These references are copied to contacts as the station's own, so one describing the
        // other side has no place here.
        if (ref.side != Side::local) return broken("an operating context holds this station's own references");
        if (ref.program.empty() || ref.program.size() > 128 || ref.code.empty() || ref.code.size() > 128)
            return broken("invalid reference");
    }
    if (!valid_locator(op.my_gridsquare)) return broken("invalid grid locator");
    if (!op.icon.empty() && std::find(kStationMarks.begin(), kStationMarks.end(), op.icon) == kStationMarks.end())
        return broken("unknown station mark");
    return {};
}

void operating_equipment_choices(Operating& op) {
    // Cleared first, because pick_equipment_choice would otherwise keep the previous custom
    // antenna.
    op.antenna_custom = op.rig_custom = false;
    if (!op.equipment.empty()) {
        op.rig_choices.clear();
        for (const RadioEquipment& r : op.equipment) op.rig_choices.push_back(r.name);
        op.my_rig = op.equipment.front().name;
        op.tx_pwr = op.equipment.front().power;
        // With the manual flag down, my_antenna can only come out as the sole antenna for the band
        // or blank.
        op.antenna_manual = false;
        pick_equipment_choice(op);
        return;
    }
    // Lists already present are kept and the text is split only when there are none. With my_rig
    // "A, B" the first call stores both choices and cuts my_rig to "A"; a second call still has
    // both.
    if (op.rig_choices.empty()) op.rig_choices = split_list_value(op.my_rig);
    if (op.antenna_choices.empty()) op.antenna_choices = split_list_value(op.my_antenna);
    op.my_rig = op.rig_choices.empty() ? std::string() : op.rig_choices.front();
    op.my_antenna = op.antenna_choices.empty() ? std::string() : op.antenna_choices.front();
}

// Two radio names and three antenna names give two radios with three antennas each, since flat
// lists do not say which belongs to which.
std::vector<RadioEquipment> operating_equipment_list(const Operating& op) {
    if (!op.equipment.empty()) return op.equipment;
    const std::vector<std::string> radios = op.rig_choices.empty() ? split_list_value(op.my_rig) : op.rig_choices;
    const std::vector<std::string> antennas =
        op.antenna_choices.empty() ? split_list_value(op.my_antenna) : op.antenna_choices;
    std::vector<RadioEquipment> out;
    for (const std::string& name : radios) {
        RadioEquipment radio{name, op.tx_pwr, {}};
        // The empty band list makes the antenna serve every band.
        for (const std::string& antenna : antennas) radio.antennas.push_back(Antenna{antenna, {}});
        out.push_back(std::move(radio));
    }
    return out;
}

// Custom text may contain separators: "Beam, 10 m up" is returned whole when custom is set, and as
// "Beam" otherwise.
std::string chosen_equipment(std::string_view value, bool custom) {
    if (custom) return std::string(text::trim(value));
    auto items = split_list_value(value);
    return items.empty() ? std::string() : std::move(items.front());
}

bool operating_to_adif_fields(const Operating& operating, Qso& qso) {
    // Kept for the comparison at the end, which is how the result is found without tracking each
    // assignment.
    const Qso before = qso;
    Operating working = operating;
    if (!working.equipment.empty()) {
        // Starts from the first radio and an automatic antenna. A radio already written on the
        // contact then takes over, so that power and antenna are chosen to match it.
        operating_equipment_choices(working);
        if (const auto rig = qso.fields.find("MY_RIG"); rig != qso.fields.end() && !is_blank(rig->second))
            working.my_rig = rig->second;
        const auto radio =
            std::find_if(working.equipment.begin(), working.equipment.end(),
                         [&](const RadioEquipment& r) { return text::ascii_iequals(r.name, working.my_rig); });
        // A radio that is not in the equipment gets no power, rather than the first radio's.
        working.tx_pwr = radio == working.equipment.end() ? std::string() : radio->power;
        // The antenna must suit the band of the contact, which may differ from the band in the
        // settings. This has to precede the pick below.
        working.band = qso.band;
        pick_equipment_choice(working);
    }
    if (is_blank(qso.operator_)) {
        std::string op = text::ascii_upper(text::trim(operating.operator_));
        if (!op.empty()) qso.operator_ = std::move(op);
    }
    if (is_blank(qso.my_gridsquare)) qso.my_gridsquare = normalize_grid_case(text::trim(operating.my_gridsquare));
    for (const Reference& ref : operating.references) {
        if (ref.side != Side::local) continue;
        // A contact that already has a local reference for the program keeps its own, and the
        // settings' reference is left out.
        const bool held = std::any_of(qso.references.begin(), qso.references.end(), [&](const Reference& r) {
            return r.side == Side::local && text::ascii_iequals(r.program, ref.program);
        });
        if (!held) qso.references.push_back(ref);
    }
    const std::pair<const char*, std::string> station[] = {
        {"TX_PWR", std::string(text::trim(working.tx_pwr))},
        {"MY_RIG", chosen_equipment(working.my_rig, working.rig_custom)},
        {"MY_ANTENNA", chosen_equipment(working.my_antenna, working.antenna_custom)},
        {"MY_CITY", std::string(text::trim(operating.my_city))},
        {"MY_NAME", std::string(text::trim(operating.my_name))},
        {"MY_COUNTRY", std::string(text::trim(operating.my_country))},
        {"MY_DXCC", std::string(text::trim(operating.my_dxcc))},
    };
    for (const auto& [name, value] : station) {
        // Skipped before the lookup below, which inserts a missing key: an empty extra field would
        // later fail validate_qso.
        if (value.empty()) continue;
        auto& field = qso.fields[name];
        // A newly inserted field is blank and is filled; one holding only white space counts as
        // blank too.
        if (is_blank(field)) field = value;
    }
    return !(qso == before);
}

}  // namespace korvale::model
