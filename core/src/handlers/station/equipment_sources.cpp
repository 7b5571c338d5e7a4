/*
 * Builds the list of station profiles that can be copied from a logbook, by joining each preset
 * with facts that belong to the logbook as a whole. equipment_sources_of reads the store and hands
 * the results to equipment_sources_from_presets, which touches no store.
 */
#include "handlers/station/equipment_sources.hpp"

#include "handlers/logbook_state.hpp"
#include "handlers/station/radio_names.hpp"
#include "store/presets.hpp"
#include "store/radio_connections.hpp"
#include "store/settings.hpp"

namespace korvale::handlers {

std::vector<EquipmentSource> equipment_sources_from_presets(const std::vector<model::Preset>& presets,
                                                            std::string_view logbook, std::string_view logbook_name,
                                                            const model::Hardware& hardware) {
    std::vector<EquipmentSource> out;
    out.reserve(presets.size());
    for (const auto& preset : presets) {
        out.push_back(EquipmentSource{std::string(logbook), std::string(logbook_name), preset.id, preset.name,
                                      preset.operating.equipment, preset.operating.tx_pwr, preset.operating.my_antenna,
                                      hardware});
    }
    return out;
}

std::vector<EquipmentSource> equipment_sources_of(session::Session& session, std::string_view logbook_id) {
    // Tested before the store is opened, so a logbook that is not ready gives an empty list and
    // not an error.
    if (!read_logbook_name(session)) return {};
    store::Store store = open_joined_store(session);
    model::Hardware hardware = store::radio_connections(store.connection);
    // Changes the local copy only, and must run before the sources are built because each of them
    // takes its own copy of hardware.
    name_unnamed_launch(hardware.rig_launch, radio_names_in_use(store), hardware.rig);
    const std::string name = store::logbook_display_name(store.connection);
    return equipment_sources_from_presets(store::list_presets(store.connection), logbook_id, name, hardware);
}

}  // namespace korvale::handlers
