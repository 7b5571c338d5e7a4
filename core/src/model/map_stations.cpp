/*
 * Gathers contacts into map points keyed by callsign and locator. For each contact add_map_contact
 * finds or creates the cell, counts the contact, merges its confirmed channels and keeps the
 * latest view; map_station_entry later copies a cell into the record the map reads. Cells point to
 * views, so the views must outlive them.
 */
#include "model/map_stations.hpp"

#include "base/text.hpp"
#include "model/callsign.hpp"
#include "model/operating.hpp"

namespace korvale::model {

MapPointKey map_point_key(const Qso& qso) { return {qso.call, normalize_grid_case(text::trim(qso.gridsquare))}; }

MapStationCell& map_cell_entry(MapPoints& points, MapPointKey key, const QsoView& view) {
    auto it = points.find(key);
    if (it == points.end()) it = points.emplace(std::move(key), MapStationCell{&view, 0, {}}).first;
    return it->second;
}

void received_channels(std::span<const Channel> channels, const Qso& qso, std::span<const std::string> labels,
                       std::set<Channel>& into) {
    for (const Channel c : channels)
        if (qsl_field_received(c, qso, labels)) into.insert(c);
}

void add_map_contact(MapStations& stations, const QsoView& view, const Qso& qso, const ConfirmationLabels& labels) {
    // Counted before the locator test, so total equals unlocated plus the counts of the cells.
    ++stations.total;
    if (qso.gridsquare.empty()) {
        ++stations.unlocated;
        return;
    }
    MapStationCell& cell = map_cell_entry(stations.points, map_point_key(qso), view);
    ++cell.count;
    // An lvalue for contacts without labels, so the choice below copies no vector.
    static const std::vector<std::string> no_labels;
    const auto it = labels.find(view.id);
    received_channels(kAllChannels, qso, it == labels.end() ? no_labels : it->second, cell.channels);
    const Qso* shown = current_qso(*cell.view);
    // Compared as text; the strict < keeps the view met first on a tie.
    if (shown != nullptr && shown->start_utc < qso.start_utc) cell.view = &view;
}

MapStation map_station_entry(const MapPointKey& key, const MapStationCell& cell) {
    return MapStation{key.first, key.second, cell.count, cell.view->id, {cell.channels.begin(), cell.channels.end()}};
}

std::string band_sort_key(const QsoView& view, const std::map<Uuid, Qso>& remembered) {
    if (const Qso* qso = current_qso(view)) return qso->band;
    if (const auto it = remembered.find(view.id); it != remembered.end()) return it->second.band;
    return {};
}

}  // namespace korvale::model
