#pragma once
// The map draws one point per station heard at one locator: every matching
// contact with the same callsign and the same locator (case aside) is
// gathered into one cell, which counts them, collects the channels any of
// them has been confirmed through and shows the latest of them.
#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/ids.hpp"
#include "json/json.hpp"
#include "model/channel.hpp"
#include "model/channel_json.hpp"
#include "model/log_filter.hpp"
#include "model/view.hpp"

namespace korvale::model {

// (callsign as stored, locator trimmed and case-normalised); ordered by
// callsign, then locator, byte by byte.
using MapPointKey = std::pair<std::string, std::string>;

struct MapStationCell {
    // The point's contact with the greatest start_utc, the first met on
    // ties; it points into the views gathered from, which outlive the cell.
    const QsoView* view = nullptr;
    std::uint64_t count = 0;
    std::set<Channel> channels;
    bool operator==(const MapStationCell&) const = default;
};

using MapPoints = std::map<MapPointKey, MapStationCell>;

inline constexpr std::array<Channel, 5> kAllChannels{Channel::card, Channel::lotw, Channel::eqsl, Channel::qrz,
                                                     Channel::qsl_file};

// The point key of a contact with a locator.
MapPointKey map_point_key(const Qso& qso);

// The cell under the key; a vacant key gets a new cell showing the view,
// count 0 and no channels.
MapStationCell& map_cell_entry(MapPoints& points, MapPointKey key, const QsoView& view);

// Adds each of the channels through which the contact counts as confirmed
// (by its own fields, or by its labels) to the set.
void received_channels(std::span<const Channel> channels, const Qso& qso, std::span<const std::string> labels,
                       std::set<Channel>& into);

struct MapStations {
    MapPoints points;
    std::uint64_t total = 0;      // matching contacts
    std::uint64_t unlocated = 0;  // of them, those without a locator
};

// One matching contact of a map: counted, and placed at its point when it
// has a locator.
void add_map_contact(MapStations& stations, const QsoView& view, const Qso& qso, const ConfirmationLabels& labels);

// Gathers the current contacts that the whole filter admits, in the views'
// order.
template <class Views, class NewOnes>
MapStations collect_map_stations(const Views& views, const LogFilterMatcher& matcher, const NewOnes& new_one_ids,
                                 const ConfirmationLabels& labels) {
    MapStations out;
    for (const auto& v : views) {
        const QsoView& view = view_of(v);
        const Qso* qso = current_qso(view);
        if (qso == nullptr || !matcher.variant_matches(view, qso, new_one_ids, labels) || !matcher.facets_admit(*qso))
            continue;
        add_map_contact(out, view, *qso, labels);
    }
    return out;
}

// One point as the map reads it: the id of the cell's view, not the whole
// view, whose text a large log's map would repeat for every station.
struct MapStation {
    std::string call;
    std::string grid;
    std::uint64_t count = 0;
    Uuid id;
    std::vector<Channel> channels;  // in channel order
    bool operator==(const MapStation&) const = default;
};

constexpr auto json_record(json::type_t<MapStation>) {
    return json::record<MapStation>("MapStation", json::field("call", &MapStation::call),
                                    json::field("grid", &MapStation::grid), json::field("count", &MapStation::count),
                                    json::field("id", &MapStation::id), json::field("channels", &MapStation::channels));
}

MapStation map_station_entry(const MapPointKey& key, const MapStationCell& cell);

// The text a row is sorted by under the band sort: the band of the view's
// current contact, else of its remembered content, else empty; as stored.
std::string band_sort_key(const QsoView& view, const std::map<Uuid, Qso>& remembered);

}  // namespace korvale::model
