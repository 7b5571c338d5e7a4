#pragma once
// The contact list's pages and the map of worked stations, both read from
// the session's contact cache: the log filter's criteria first, then the
// facet counts over what passed, then the facets themselves.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "json/json.hpp"
#include "logbooks/repair.hpp"
#include "model/facets.hpp"
#include "model/log_filter.hpp"
#include "model/map_stations.hpp"
#include "model/qso_json.hpp"
#include "model/view.hpp"
#include "model/view_json.hpp"
#include "requests/request.hpp"
#include "store/store.hpp"

namespace korvale::session {
class Session;
}  // namespace korvale::session

namespace korvale::handlers {

// A page holds at most this many contacts, whatever the limit asks.
inline constexpr std::uint64_t kRowsPageLimit = 1000;

struct RowsReply {
    std::uint64_t total = 0;  // every contact the page rule, filter and facets admit
    std::vector<model::QsoView> rows;
    std::map<Uuid, std::vector<std::string>> news;           // new-one marks of the page's contacts
    std::map<Uuid, std::vector<std::string>> confirmations;  // labels of the page's contacts
    std::map<Uuid, model::Qso> remembered;                   // trash page: last content
    std::vector<model::FilterFacet> bands;
    std::vector<model::FilterFacet> modes;
    std::vector<model::FilterFacet> activities;
    // Contacts whose stored record is damaged and so not in the rows: the
    // log says that the store is damaged and offers the rebuild.
    std::vector<logbooks::DamagedContact> damaged;
    // An early page read before the whole log was: what needs all of it
    // (the facets, the new-one marks, the damaged contacts) is left empty,
    // and the same request asked again waits for it. The total is the live
    // views the store counts.
    bool pending = false;
    bool operator==(const RowsReply&) const = default;
};

// The filter of a rows request: grid and day trimmed of white space, the
// rest as given.
model::LogFilter rows_filter(const requests::Rows& request);

// One page of the active list, the trash or the conflicts. Sorted by the
// request's key (band lower-cased), contacts without content after those
// with, ties by id; descending reverses the whole order. `news` holds the
// new-one marks of the page's contacts. A first page newest first without
// criteria that finds the log not read (nor being read) is answered from
// the store, pending, and the reading starts on a worker.
RowsReply handle_rows(session::Session& session, store::Store& store, const requests::Rows& request);

struct MapRowsReply {
    std::uint64_t total = 0;                  // every live contact the filter and facets admit
    std::uint64_t unlocated = 0;              // of them, those without a locator
    std::vector<model::MapStation> stations;  // by call, then locator
    std::vector<model::FilterFacet> bands;
    std::vector<model::FilterFacet> modes;
    std::vector<model::FilterFacet> activities;
    bool operator==(const MapRowsReply&) const = default;
};

// The live contacts the filter admits, gathered into stations by call and
// locator.
MapRowsReply handle_map_rows(session::Session& session, store::Store& store, const model::LogFilter& filter);

constexpr auto json_record(json::type_t<RowsReply>) {
    return json::record<RowsReply>(
        "RowsReply", json::field("total", &RowsReply::total), json::field("rows", &RowsReply::rows),
        json::defaulted("news", &RowsReply::news).omit_if_empty(),
        json::field("confirmations", &RowsReply::confirmations),
        json::defaulted("remembered", &RowsReply::remembered).omit_if_empty(), json::field("bands", &RowsReply::bands),
        json::field("modes", &RowsReply::modes), json::field("activities", &RowsReply::activities),
        json::defaulted("damaged", &RowsReply::damaged).omit_if_empty(),
        json::defaulted("pending", &RowsReply::pending).omit_if_false());
}

constexpr auto json_record(json::type_t<MapRowsReply>) {
    return json::record<MapRowsReply>(
        "MapRowsReply", json::field("total", &MapRowsReply::total), json::field("unlocated", &MapRowsReply::unlocated),
        json::field("stations", &MapRowsReply::stations), json::field("bands", &MapRowsReply::bands),
        json::field("modes", &MapRowsReply::modes), json::field("activities", &MapRowsReply::activities));
}

}  // namespace korvale::handlers
