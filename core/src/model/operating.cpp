#include "model/operating.hpp"

#include <algorithm>

#include "base/text.hpp"

namespace korvale::model {

std::vector<std::string> split_list_value(std::string_view value) {
    std::vector<std::string> items;
    std::size_t start = 0;
    while (start <= value.size()) {
        const std::size_t end = value.find_first_of(",;", start);
        const std::string_view item =
            text::trim(value.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        const bool repeated = std::any_of(items.begin(), items.end(),
                                          [&](const std::string& earlier) { return text::ascii_iequals(earlier, item); });
        if (!item.empty() && !repeated) items.emplace_back(item);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return items;
}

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
        const bool serves = a.bands.empty() || std::any_of(a.bands.begin(), a.bands.end(), [&](const std::string& b) {
                                return text::ascii_iequals(b, band);
                            });
        if (serves) out.push_back(a);
    }
    return out;
}

void pick_equipment_choice(Operating& op) {
    if (op.equipment.empty()) return;
    const auto radio = std::find_if(op.equipment.begin(), op.equipment.end(),
                                    [&](const RadioEquipment& r) { return text::ascii_iequals(r.name, op.my_rig); });
    const bool keep_custom = op.antenna_manual && op.antenna_custom;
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
    const std::string automatic = candidates.size() == 1 ? candidates.front().name : std::string();
    if (keep_custom) return;
    if (op.antenna_manual &&
        std::find(op.antenna_choices.begin(), op.antenna_choices.end(), op.my_antenna) != op.antenna_choices.end())
        return;
    op.my_antenna = automatic;
    op.antenna_manual = op.antenna_custom = false;
}

}  // namespace korvale::model
