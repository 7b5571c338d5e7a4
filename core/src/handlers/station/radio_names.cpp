/*
 * Collects the radio names that station settings and presets mention, and uses such names to fill
 * in a radio launch stored without one. Both public helpers that read names go through
 * split_list_value, so a text listing several radios is treated item by item unless the station
 * marks it as custom. The order in which names are gathered decides which one a launch receives,
 * and the lookup of configured radios doubles as the filter that rules a name out.
 */
#include "handlers/station/radio_names.hpp"

#include <algorithm>

#include "base/text.hpp"
#include "model/operating.hpp"
#include "store/presets.hpp"

namespace korvale::handlers {

namespace {

// Appends without removing repeats: a name rejected once by name_unnamed_launch is simply rejected
// again, and the first occurrence fixes its rank.
void append_radio_names(std::vector<std::string>& names, const model::Operating& operating, bool whole_rig_text) {
    if (whole_rig_text) {
        names.push_back(operating.my_rig);
    } else {
        for (auto& item : model::split_list_value(operating.my_rig)) names.push_back(std::move(item));
    }
    names.insert(names.end(), operating.rig_choices.begin(), operating.rig_choices.end());
    for (const auto& radio : operating.equipment) names.push_back(radio.name);
}

}  // namespace

std::optional<model::rig::Radio> find_hamlib_radio(const model::rig::Preferences& settings,
                                                   std::string_view radio_text) {
    const auto items = model::split_list_value(radio_text);
    // Points into items, which must therefore outlive the loop. With no items it is empty, and the
    // non-empty check on each radio's name then makes the result nullopt.
    const std::string_view first = items.empty() ? std::string_view() : std::string_view(items.front());
    for (const auto& radio : settings.radios) {
        const std::string_view name = text::trim(radio.name);
        if (!name.empty() && text::ascii_iequals(name, first)) return radio;
    }
    return std::nullopt;
}

std::vector<std::string> radio_names_in_use(store::Store& store) {
    std::vector<std::string> names;
    const model::Operating station = store::load_operating(store.connection);
    append_radio_names(names, station, station.rig_custom);
    for (const auto& preset : store::list_presets(store.connection)) append_radio_names(names, preset.operating, false);
    return names;
}

bool name_unnamed_launch(std::vector<model::RadioLaunch>& launches, std::span<const std::string> names,
                         const model::rig::Preferences& settings) {
    const auto unnamed = std::find_if(launches.begin(), launches.end(),
                                      [](const model::RadioLaunch& l) { return text::trim(l.radio).empty(); });
    if (unnamed == launches.end()) return false;
    for (const std::string& candidate : names) {
        const std::string_view name = text::trim(candidate);
        // The lookup compares just the first list item of the name, so a candidate "A, B" is
        // passed over when a radio called "a" is configured.
        if (name.empty() || find_hamlib_radio(settings, name)) continue;
        // The unnamed launch is scanned too, but its empty text cannot equal a name already known
        // to be non-empty.
        const bool taken = std::any_of(launches.begin(), launches.end(), [&](const model::RadioLaunch& l) {
            return text::ascii_iequals(text::trim(l.radio), name);
        });
        if (taken) continue;
        unnamed->radio = std::string(name);
        return true;
    }
    return false;
}

}  // namespace korvale::handlers
