/*
 * Checks how contacts are gathered into map points, one for a callsign and normalised locator, and
 * which band text a view sorts by. The helpers turn fixture contacts into views and run them
 * through collect_map_stations; further tests call the steps that make a cell and add channels
 * directly. A cell points at a view instead of holding one, so the views have to outlive the
 * result.
 */
#include "model/map_stations.hpp"

#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "json/json.hpp"
#include "model/view_json.hpp"

namespace korvale::model {
namespace {

using testing::id_of;
using testing::valid_qso;
using testing::view_with;

// The map passed in replaces the fixture contact's fields as a whole instead of merging with them.
Qso at(std::string call, std::string grid, std::string start, std::map<std::string, std::string> fields = {}) {
    Qso q = valid_qso();
    q.call = std::move(call);
    q.gridsquare = std::move(grid);
    q.start_utc = std::move(start);
    q.fields = std::move(fields);
    return q;
}

MapStations gather(const std::vector<QsoView>& views, const LogFilter& filter = {},
                   const ConfirmationLabels& labels = {}) {
    return collect_map_stations(views, LogFilterMatcher(filter), std::set<Uuid>{}, labels);
}

// Of nine views the deleted one and the delete change drop out, leaving 7: three at JO91ab, one at
// JO91, two at JO62 and one without a locator, which counts in total and unlocated but makes no
// point. " jo91AB " is trimmed and recased to JO91ab, while the shorter JO91 stays a point of its
// own.
TEST(MapStations, OnePointPerCallAndLocator) {
    const std::vector<QsoView> views{
        view_with(1, put_change(at("SP5ABC", "JO91ab", "2024-05-01T10:00:00Z", {{"LOTW_QSL_RCVD", "Y"}}))),
        view_with(2, put_change(at("SP5ABC", " jo91AB ", "2024-05-03T10:00:00Z"))),
        view_with(3, put_change(at("SP5ABC", "JO91AB", "2024-05-02T10:00:00Z", {{"QSL_RCVD", " y "}}))),
        view_with(4, put_change(at("SP5ABC", "JO91", "2024-05-01T10:00:00Z", {{"EQSL_QSL_RCVD", "N"}}))),
        view_with(5, put_change(at("SP5ABC", "", "2024-05-01T10:00:00Z"))),
        view_with(6, put_change(at("DL1AA", "JO62", "2024-05-01T10:00:00Z"))),
        view_with(7, put_change(at("DL1AA", "JO62", "2024-05-01T10:00:00Z"))),  // same time: first stays
        view_with(8, put_change(at("SP5ABC", "JO91", "2024-05-09T10:00:00Z")), /*deleted=*/true),
        view_with(9, delete_change()),
    };
    // Labels reach a contact by its id and add channels of their own: QRZ gives qrz, Plik gives
    // qsl_file.
    const ConfirmationLabels labels{{id_of(6), {"QRZ"}}, {id_of(7), {"Plik"}}};
    MapStations m = gather(views, {}, labels);
    EXPECT_EQ(m.total, 7u);
    EXPECT_EQ(m.unlocated, 1u);
    std::vector<MapPointKey> keys;
    for (const auto& [key, cell] : m.points) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<MapPointKey>{{"DL1AA", "JO62"}, {"SP5ABC", "JO91"}, {"SP5ABC", "JO91ab"}}));

    const MapStationCell& ab = m.points.at({"SP5ABC", "JO91ab"});
    EXPECT_EQ(ab.count, 3u);
    // View 1 brings lotw and view 3 brings card, so channels are collected over the whole cell and
    // not from the view it shows. The value " y " counts as Y.
    EXPECT_EQ(ab.channels, (std::set<Channel>{Channel::card, Channel::lotw}));
    EXPECT_EQ(ab.view->id, id_of(2));  // the latest, though it records nothing
    const MapStationCell& dl = m.points.at({"DL1AA", "JO62"});
    EXPECT_EQ(dl.view->id, id_of(6));
    EXPECT_EQ(dl.channels, (std::set<Channel>{Channel::qrz, Channel::qsl_file}));
    EXPECT_TRUE(m.points.at({"SP5ABC", "JO91"}).channels.empty());

    const MapPointKey key{"SP5ABC", "JO91ab"};
    const std::string id = ab.view->id.to_string();
    const MapStation entry = map_station_entry(key, m.points.at(key));
    EXPECT_EQ(json::write_compact(json::to_value(entry)),
              R"({"call":"SP5ABC","channels":["card","lotw"],"count":3,"grid":"JO91ab","id":")" + id + "\"}");
}

// Band and query must both match, and both ignore case: 40M keeps contacts 2 and 4, then sp4
// leaves the last one. The total counts what passed the filter.
TEST(MapStations, WholeFilterWithFacets) {
    std::vector<QsoView> views;
    for (std::uint8_t n = 1; n <= 4; ++n) {
        Qso q = at("SP" + std::to_string(n) + "X", "KO02", "2024-05-01T10:00:00Z");
        q.band = n % 2 ? "20m" : "40m";
        views.push_back(view_with(n, put_change(q)));
    }
    LogFilter filter;
    filter.bands = {"40M"};
    filter.query = "sp4";
    const MapStations m = gather(views, filter);
    EXPECT_EQ(m.total, 1u);
    // Stops the test on failure, since begin() of an empty map must not be dereferenced below.
    ASSERT_EQ(m.points.size(), 1u);
    EXPECT_EQ(m.points.begin()->first.first, "SP4X");
}

TEST(MapStations, CellEntryKeepsAPresentCell) {
    MapPoints points;
    const QsoView first = view_with(1, put_change(at("A", "JO91", "2024-01-01T00:00:00Z")));
    MapStationCell& made = map_cell_entry(points, {"A", "JO91"}, first);
    EXPECT_EQ(made.count, 0u);
    EXPECT_EQ(made.view, &first);
    made.count = 5;
    // The view passed here is a temporary that dies with the statement. The present cell must go
    // on pointing at first, or its pointer would dangle.
    MapStationCell& again = map_cell_entry(points, {"A", "JO91"}, view_with(2, delete_change()));
    EXPECT_EQ(&again, &made);
    EXPECT_EQ(again.view, &first);
    // a channel met twice stays once; only the channels asked for are tried
    std::set<Channel> channels{Channel::lotw};
    // QSL_RCVD says Y, yet card is not asked for and stays out. Nothing records eqsl, and qrz
    // comes from the label.
    const Qso q = at("A", "JO91", "2024-01-01T00:00:00Z", {{"LOTW_QSL_RCVD", "V"}, {"QSL_RCVD", "Y"}});
    received_channels(std::vector<Channel>{Channel::lotw, Channel::eqsl, Channel::qrz}, q,
                      std::vector<std::string>{"QRZ"}, channels);
    EXPECT_EQ(channels, (std::set<Channel>{Channel::lotw, Channel::qrz}));
}

// A live put or restore sorts by the band it carries. A deleted or conflicting view ignores its
// own contents and takes the band remembered under its id, or an empty key if there is none, as
// for id 4.
TEST(BandSortKey, CurrentThenRememberedThenEmpty) {
    Qso remembered_qso = valid_qso();
    remembered_qso.band = "40m";
    const std::map<Uuid, Qso> remembered{{id_of(2), remembered_qso}, {id_of(3), remembered_qso}};
    Qso upper = valid_qso();
    upper.band = "20M";
    const struct {
        QsoView view;
        bool trash_page;  // whether the remembered contents are given
        std::string key;
    } cases[] = {
        {view_with(1, put_change(valid_qso())), true, "20m"},
        {view_with(1, put_change(upper)), true, "20M"},  // as stored
        {view_with(2, put_change(valid_qso()), /*deleted=*/true), true, "40m"},
        {view_with(2, put_change(valid_qso()), /*deleted=*/true), false, ""},
        {view_with(3, put_change(valid_qso()), false, /*conflict=*/true), true, "40m"},
        {view_with(4, put_change(valid_qso()), false, /*conflict=*/true), true, ""},
        {view_with(5, restore_change(upper)), false, "20M"},
        {view_with(6, delete_change()), true, ""},
    };
    const std::map<Uuid, Qso> none;
    for (const auto& c : cases)
        EXPECT_EQ(band_sort_key(c.view, c.trash_page ? remembered : none), c.key) << c.view.id.to_string();
}

}  // namespace
}  // namespace korvale::model
