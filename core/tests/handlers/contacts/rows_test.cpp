/*
 * Exercises handle_rows and handle_map_rows on small logs kept in a real store. A test logs
 * contacts through the fixture, at times edits the views table directly, then compares ids,
 * totals, facets, marks and map stations with expected values. Where many windows or filters are
 * covered, the expectation is computed a second way, by a plain sort or by the matcher run over
 * the contacts. The session keeps what it has read between requests, so the order of requests
 * matters: a first request in a fresh session may be answered with a pending page, while a later
 * one waits for the whole log.
 */
#include "handlers/contacts/rows.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/text.hpp"
#include "composition/session_services.hpp"
#include "composition/support/session_fixture.hpp"
#include "contact_cache/contact_cache.hpp"
#include "contact_cache/marks.hpp"
#include "logbooks/batches.hpp"
#include "logbooks/write.hpp"
#include "model/change.hpp"
#include "model/facets.hpp"
#include "model/log_filter.hpp"
#include "model/map_stations.hpp"
#include "store/support/edited_views.hpp"

namespace korvale::handlers {
namespace {

using model::Qso;
using requests::RowsPage;
using requests::RowsSort;

// The own side is the same for every contact: station and operator SP5ABC, mode CW. The search
// tests depend on this, since a query for SP5 would match the whole log if own callsigns were
// searched by default. Tests that need another mode or station callsign change the returned
// contact before logging it.
Qso row_contact(std::string call, std::string band, std::string start, std::string grid = {}) {
    Qso q;
    q.station_callsign = "SP5ABC";
    q.operator_ = "SP5ABC";
    q.call = std::move(call);
    q.band = std::move(band);
    q.mode = "CW";
    q.start_utc = std::move(start);
    q.gridsquare = std::move(grid);
    return q;
}

// Each helper opens its own store and drops it on return, while session() stays the same for the
// whole test. A later request can therefore be answered from what an earlier one left in the
// session, and must still show writes made in between through another store.
class RowsTest : public testing::SessionTest {
protected:
    void trash(const Uuid& id) { write(id, model::delete_change()); }
    RowsReply rows(requests::Rows r) {
        store::Store s = open();
        return handle_rows(session(), s, r);
    }
    // Goes through JSON so that tests can check the member names and the text of the reply as well
    // as its values.
    json::Value map(model::LogFilter f) {
        store::Store s = open();
        return json::to_value(handle_map_rows(session(), s, f));
    }
    // The limit of 100 is larger than any log in this file except the one of 1003 contacts, so an
    // unchanged request returns the full order in one window and its size can be compared with the
    // total.
    static requests::Rows page(RowsPage p = RowsPage::active, RowsSort sort = RowsSort::time, bool descending = false) {
        requests::Rows r;
        r.page = p;
        r.sort = sort;
        r.descending = descending;
        r.limit = 100;
        return r;
    }
    static std::vector<Uuid> ids(const RowsReply& reply) {
        std::vector<Uuid> out;
        for (const auto& v : reply.rows) out.push_back(v.id);
        return out;
    }
    // Reads the first variant of each row, so the reply must not hold a view without variants.
    // Tests that insert such a bare view compare ids instead.
    static std::vector<std::string> bands(const RowsReply& reply) {
        std::vector<std::string> out;
        for (const auto& v : reply.rows) out.push_back(v.variants[0].change.contact()->band);
        return out;
    }
};

TEST_F(RowsTest, PagingKeepsTheTotalAndTheFacets) {
    {
        store::Store s = open();
        std::vector<Qso> many;
        // i runs from 0 to 1002: the 502 even values go to 40m and the 501 odd ones to 20m. The
        // uneven split gives the two facets different counts.
        for (int i = 0; i < 1003; ++i)
            many.push_back(row_contact("DL" + std::to_string(i), i % 2 ? "20m" : "40m", "2024-05-01T10:00:00Z"));
        logbooks::import_qsos_batch(s, std::move(many), {});
    }
    struct Case {
        std::uint64_t offset, limit;
        std::size_t rows;
    };
    // A limit of 5000 returns 1000 rows, so one page is capped there, and offset 1000 then leaves
    // 3 of 1003. An offset at the total or past it gives an empty page and no error, and a limit
    // of 0 still reports the total and facets.
    for (const Case c : {Case{0, 0, 0}, Case{0, 5000, 1000}, Case{1000, 5000, 3}, Case{1003, 10, 0}, Case{2000, 10, 0},
                         Case{10, 7, 7}}) {
        requests::Rows r = page();
        r.offset = c.offset;
        r.limit = c.limit;
        const RowsReply reply = rows(r);
        EXPECT_EQ(reply.rows.size(), c.rows) << c.offset << " " << c.limit;
        EXPECT_EQ(reply.total, 1003u);
        ASSERT_EQ(reply.bands.size(), 2u);
        // The facet counts cover the whole match and not the window, so they stay 502 and 501 even
        // for a page without rows. 40m leads although 20m is the smaller text.
        EXPECT_EQ(reply.bands[0], (model::FilterFacet{"40m", 502, std::nullopt}));
        EXPECT_EQ(reply.bands[1], (model::FilterFacet{"20m", 501, std::nullopt}));
    }
}

// The contacts share call and start, so only the band, and then the id, can decide the order.
TEST_F(RowsTest, BandSortIsTextOrderAndDescendingReversesEverything) {
    for (const char* band : {"2m", "20M", "160m", "10m", "30m", "17m", "12m", "15m", "20m"})
        log(row_contact("SP1AA", band, "2024-05-01T10:00:00Z"));
    const RowsReply up = rows(page(RowsPage::active, RowsSort::band));
    // Bands compare character by character and not by number or wavelength: 160m falls between 15m
    // and 17m because 5 < 6 < 7 in the second place, and 2m comes after 20m because 0 sorts before
    // m.
    const std::vector<std::string> expected = {"10m", "12m", "15m", "160m", "17m", "20M", "20m", "2m", "30m"};
    std::vector<std::string> got = bands(up);
    // 20M and 20m share a key: their order is the ids'
    const auto twenty = std::find_if(got.begin(), got.end(), [](auto& b) { return b == "20m" || b == "20M"; });
    ASSERT_NE(twenty, got.end());
    EXPECT_LT(up.rows[twenty - got.begin()].id, up.rows[twenty - got.begin() + 1].id);
    // The ids decide which of 20M and 20m comes first, and that differs from run to run. Sorting
    // just these two by plain text puts 20M first, as the expected list has it, after the line
    // above has checked their order by id.
    std::sort(twenty, twenty + 2);
    EXPECT_EQ(got, expected);

    // Descending is the exact mirror of ascending, ties included: rows with equal keys then run
    // from the larger id to the smaller. A stable sort on the key alone would leave 20M and 20m in
    // the same order both ways and not pass.
    const RowsReply down = rows(page(RowsPage::active, RowsSort::band, true));
    std::vector<Uuid> reversed = ids(up);
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(ids(down), reversed);

    // a page is the same stretch of the whole order, either way
    for (const bool descending : {false, true}) {
        const std::vector<Uuid> whole = descending ? ids(down) : ids(up);
        requests::Rows r = page(RowsPage::active, RowsSort::band, descending);
        r.offset = 2;
        r.limit = 3;
        EXPECT_EQ(ids(rows(r)), std::vector<Uuid>(whole.begin() + 2, whole.begin() + 5)) << descending;
        // With nine rows, offset 7 and limit 3 reach past the end, so the window holds just the
        // last two.
        r.offset = 7;
        EXPECT_EQ(ids(rows(r)), std::vector<Uuid>(whole.begin() + 7, whole.end())) << descending;
    }
}

// The page keys compare a packed head of each text first: texts that tie
// there, that end at its edge or differ only past it (modes), bands equal
// but for case, and equal keys broken by id, in every window of either
// order, against one full sort by the plain rule.
TEST_F(RowsTest, EveryWindowIsTheStretchOfTheFullOrder) {
    // Every mode begins with the same 24 letters and differs only in its tail. Expected mode order
    // is therefore the tails' order: empty, A, AA, B, with a text that ends sooner placed before
    // one that continues it.
    const std::string head(24, 'M');
    struct Row {
        const char *band, *mode_tail, *start;
    };
    // The first and last rows agree in band, mode and start, and both get the call SP1AAB since
    // their indexes 0 and 8 are even. Only the id separates them, whichever sort is used.
    const Row fixture[] = {
        {"20M", "", "2024-05-01T10:00:00Z"},   {"20m", "A", "2024-05-01T10:00:00Z"},
        {"2m", "B", "2024-05-01T10:00:00Z"},   {"20m", "A", "2024-05-01T09:59:59Z"},
        {"160M", "", "2024-05-01T10:00:00Z"},  {"2M", "AA", "2024-04-30T10:00:00Z"},
        {"160m", "B", "2024-05-01T10:00:00Z"}, {"20m", "A", "2024-05-02T00:00:00Z"},
        {"20M", "", "2024-05-01T10:00:00Z"},
    };
    struct Expected {
        std::string key;
        Uuid id;
    };
    std::vector<Expected> by_time, by_call, by_band, by_mode;
    int n = 0;
    for (const Row& row : fixture) {
        // One call is a prefix of the other, so sorting by call must tell SP1AA from SP1AAB, and
        // many rows tie on each.
        Qso q = row_contact(n % 2 ? "SP1AA" : "SP1AAB", row.band, row.start);
        q.mode = head + row.mode_tail;
        ++n;
        const Uuid id = log(q);
        by_time.push_back({q.start_utc, id});
        by_call.push_back({q.call, id});
        // The band is the one key lower-cased here, because the band sort ignores case. Time, call
        // and mode are compared as they are written.
        by_band.push_back({text::ascii_lower(q.band), id});
        by_mode.push_back({q.mode, id});
    }
    struct Case {
        RowsSort sort;
        std::vector<Expected>* order;
    };
    for (const Case& c : {Case{RowsSort::time, &by_time}, Case{RowsSort::call, &by_call},
                          Case{RowsSort::band, &by_band}, Case{RowsSort::mode, &by_mode}}) {
        // This is the reference order: the full text of the key first, then the id. It uses plain
        // string comparison, so it does not depend on how the handler shortens its keys.
        std::sort(c.order->begin(), c.order->end(),
                  [](const Expected& a, const Expected& b) { return a.key != b.key ? a.key < b.key : a.id < b.id; });
        for (const bool descending : {false, true}) {
            std::vector<Uuid> whole;
            for (const Expected& e : *c.order) whole.push_back(e.id);
            if (descending) std::reverse(whole.begin(), whole.end());
            requests::Rows r = page(RowsPage::active, c.sort, descending);
            EXPECT_EQ(ids(rows(r)), whole) << static_cast<int>(c.sort) << descending;
            // Nine rows give 9 + 8 + ... + 1 = 45 windows, each asked for in both directions and
            // four sorts. Offset 9 runs no inner step, as no limit of 1 or more fits there.
            for (std::size_t offset = 0; offset <= whole.size(); ++offset)
                for (std::size_t limit = 1; offset + limit <= whole.size(); ++limit) {
                    r.offset = offset;
                    r.limit = limit;
                    const auto from = whole.begin() + static_cast<std::ptrdiff_t>(offset);
                    // An assertion that ends the test is used here, so one wrong order does not
                    // print a failure for every remaining window.
                    ASSERT_EQ(ids(rows(r)), std::vector<Uuid>(from, from + static_cast<std::ptrdiff_t>(limit)))
                        << static_cast<int>(c.sort) << descending << " " << offset << "+" << limit;
                }
        }
    }
}

TEST_F(RowsTest, TheTrashPageShowsRememberedContent) {
    const Uuid live = log(row_contact("SP1AA", "20m", "2024-05-01T10:00:00Z"));
    const Uuid gone = log(row_contact("SP2BB", "40m", "2024-05-02T10:00:00Z"));
    trash(gone);
    // A contact in the trash of which no content is left.
    const Uuid bare = new_uuid_v4();
    {
        store::Store s = open();
        // The state column has to agree with the flags in the JSON: the statements in this file
        // pair 0 with a live view, 1 with a deleted one and 2 with a conflict. Doubled braces are
        // fmt's escape for single ones, and {0} puts the same id in the column and in the text.
        store::testing::edit_views(
            s.connection,
            fmt::format(
                R"(INSERT INTO views(id,json,state) VALUES ('{0}','{{"id":"{0}","deleted":true,"conflict":false,"variants":[]}}',1))",
                bare.to_string()));
    }
    EXPECT_EQ(ids(rows(page())), std::vector<Uuid>{live});

    requests::Rows r = page(RowsPage::trash);
    const RowsReply trash_page = rows(r);
    EXPECT_EQ(ids(trash_page), (std::vector<Uuid>{gone, bare}));  // without content last
    // Only the contact with content is remembered. The bare view is listed among the rows but has
    // no entry here, so a reader of the reply must look an id up before using it.
    ASSERT_EQ(trash_page.remembered.size(), 1u);
    EXPECT_EQ(trash_page.remembered.at(gone).call, "SP2BB");
    // The facets count remembered content, so the bare view adds to no band although it is one of
    // the two rows.
    EXPECT_EQ(trash_page.bands, (std::vector<model::FilterFacet>{{"40m", 1, std::nullopt}}));
    const json::Value v = json::to_value(trash_page);
    EXPECT_NE(v.find("remembered"), nullptr);
    // find gives null when the member is absent: a trash page leaves news out of the JSON
    // altogether instead of sending it empty.
    EXPECT_EQ(v.find("news"), nullptr);

    // the band facet narrows by remembered content; the bare view stays
    r.bands = {"20M"};
    EXPECT_EQ(ids(rows(r)), std::vector<Uuid>{bare});
}

// A view in conflict offers no single content to sort or search by. The page therefore falls back
// to id order whatever sort is asked for, a text query matches nothing, and selecting by id still
// works.
TEST_F(RowsTest, TheConflictsPageHasNoMatchingContent) {
    const Uuid a = log(row_contact("SP1AA", "20m", "2024-05-01T10:00:00Z"));
    const Uuid b = log(row_contact("SP2BB", "20m", "2024-04-01T10:00:00Z"));
    {
        store::Store s = open();
        // The statement has no WHERE and turns both contacts into conflicts. The JSON flag and the
        // state column are changed together so that they agree.
        store::testing::edit_views(
            s.connection, R"(UPDATE views SET json=replace(json,'"conflict":false','"conflict":true'), state=2)");
    }
    std::vector<Uuid> by_id = {a, b};
    std::sort(by_id.begin(), by_id.end());
    EXPECT_EQ(ids(rows(page(RowsPage::conflicts, RowsSort::time))), by_id);
    requests::Rows r = page(RowsPage::conflicts);
    // SP1 is the start of contact a's call, so a total of 0 shows that the search does not look
    // into the variants of a conflict.
    r.query = "SP1";
    EXPECT_EQ(rows(r).total, 0u);
    r.query.clear();
    r.ids = {a};
    EXPECT_EQ(ids(rows(r)), std::vector<Uuid>{a});
}

// A plain query looks at the worked station and not at the own callsign; a leading "de", in either
// case, asks for the own callsigns too.
TEST_F(RowsTest, ASearchLeavesOutTheOwnCallsignsUnlessAsked) {
    const Uuid worked = log(row_contact("SP5XYZ", "20m", "2024-05-01T10:00:00Z"));
    const Uuid other = log(row_contact("DL1AA", "20m", "2024-05-01T11:00:00Z"));
    // Only the station callsign gets the /P; the operator stays SP5ABC as row_contact set it.
    Qso portable = row_contact("OK1AA", "40m", "2024-05-01T12:00:00Z");
    portable.station_callsign = "SP5ABC/P";
    const Uuid away = log(portable);
    requests::Rows r = page();
    // Asked twice: the first answer reads the log, the second the kept texts.
    for (int i = 0; i < 2; ++i) {
        r.query = "SP5";
        EXPECT_EQ(ids(rows(r)), std::vector<Uuid>{worked}) << i;
        r.query = "de sp5abc/p";
        EXPECT_EQ(ids(rows(r)), std::vector<Uuid>{away}) << i;
        // SP5ABC is also the beginning of SP5ABC/P, so this query finds all three contacts, while
        // the longer one above finds only the portable one.
        r.query = "DE SP5ABC";
        EXPECT_EQ(ids(rows(r)), (std::vector<Uuid>{worked, other, away})) << i;
    }
    model::LogFilter f;
    f.query = "sp5";
    EXPECT_EQ(map(f).find("total")->as_u64(), 1u);
}

// The two requests treat spaces differently: rows strips them around grid and day, while the map
// compares the grid as given, so " jo91 " finds nothing there. Both ignore case and accept the
// first four characters of a longer locator.
TEST_F(RowsTest, RowsTrimTheGridAndDayAndTheMapDoesNot) {
    log(row_contact("SP1AA", "20m", "2024-05-17T23:59:00Z", "JO91ab"));
    requests::Rows r = page();
    r.grid = " jo91 ";
    r.day = " 2024-05-17 ";
    EXPECT_EQ(rows(r).total, 1u);
    model::LogFilter f;
    f.grid = " jo91 ";
    EXPECT_EQ(map(f).find("total")->as_u64(), 0u);
    f.grid = "jo91";
    EXPECT_EQ(map(f).find("total")->as_u64(), 1u);
}

// A station on the map is one call at one locator, compared without regard to case. The three
// contacts at JO91ab become one station whatever their band, the shorter JO91 stays a separate
// station of the same call, and the contact without a locator is counted as unlocated.
TEST_F(RowsTest, MapStationsGatherByCallAndLocator) {
    log(row_contact("SP5ABC", "20m", "2024-05-01T10:00:00Z", "JO91ab"));
    const Uuid latest = log(row_contact("SP5ABC", "40m", "2024-05-03T10:00:00Z", "jo91AB"));
    log(row_contact("SP5ABC", "20m", "2024-05-02T10:00:00Z", "JO91ab"));
    log(row_contact("SP5ABC", "20m", "2024-05-02T10:00:00Z", "JO91"));
    const Uuid confirmed = log(row_contact("DL1XX", "20m", "2024-05-02T10:00:00Z", "JN58"));
    log(row_contact("OK1ZZ", "20m", "2024-05-02T10:00:00Z"));
    {
        store::Store s = open();
        logbooks::write_qso_changes_for_service(
            s, {{confirmed, model::Confirmation{"qrz_rcvd", {{"APP_KORVALE_QRZ_QSL_RCVD", "Y"}}, {}, std::nullopt}}});
    }
    const json::Value v = map(model::LogFilter{});
    // The total counts the unlocated contact too: 3 + 1 at the two SP5ABC locators, 1 for DL1XX
    // and 1 for OK1ZZ.
    EXPECT_EQ(v.find("total")->as_u64(), 6u);
    EXPECT_EQ(v.find("unlocated")->as_u64(), 1u);
    const auto& stations = v.find("stations")->items();
    ASSERT_EQ(stations.size(), 3u);
    EXPECT_EQ(stations[0].find("call")->as_string(), "DL1XX");
    EXPECT_EQ(json::to_compact(*stations[0].find("channels")), R"(["qrz"])");
    EXPECT_EQ(stations[1].find("grid")->as_string(), "JO91");
    // The newest contact wrote its locator jo91AB, yet the station shows JO91ab. The station's id,
    // checked below, is still that of the newest contact, although it was logged second of the
    // three.
    EXPECT_EQ(stations[2].find("grid")->as_string(), "JO91ab");
    EXPECT_EQ(stations[2].find("count")->as_u64(), 3u);
    EXPECT_EQ(stations[2].find("id")->as_string(), latest.to_string());
    const std::vector<std::string> members = {"activities", "bands", "modes", "stations", "total", "unlocated"};
    std::vector<std::string> keys;
    for (const auto& m : v.members()) keys.push_back(m.key);
    // The comparison is exact and in order, so a member added to the map reply or moved within it
    // has to be entered in this list as well.
    EXPECT_EQ(keys, members);

    // the rows page names the QRZ confirmation beside the contact
    const RowsReply reply = rows(page());
    ASSERT_EQ(reply.confirmations.size(), 1u);
    // The same confirmation appears as qrz among the map's channels and as the label QRZ on the
    // rows page, so the two texts are not interchangeable.
    EXPECT_EQ(reply.confirmations.at(confirmed), std::vector<std::string>{"QRZ"});
    requests::Rows only = page();
    only.confirmed = true;
    EXPECT_EQ(ids(rows(only)), std::vector<Uuid>{confirmed});
}

// Both contacts carry the same DXCC value, band and mode, so the later one adds nothing new and
// only the earlier one is marked.
TEST_F(RowsTest, NewOnesAreMarkedOnThePageAndOnlyNewKeepsThemAlone) {
    Qso first = row_contact("DL1AA", "20m", "2024-05-01T10:00:00Z");
    first.fields["DXCC"] = "230";
    Qso again = row_contact("DL2BB", "20m", "2024-05-02T10:00:00Z");
    again.fields["DXCC"] = "230";
    const Uuid new_one = log(first);
    const Uuid repeat = log(again);
    requests::Rows r = page();
    const RowsReply all = rows(r);
    EXPECT_EQ(all.total, 2u);
    ASSERT_TRUE(all.news.contains(new_one));
    EXPECT_FALSE(all.news.contains(repeat));
    r.only_new = true;
    EXPECT_EQ(ids(rows(r)), std::vector<Uuid>{new_one});
    // the map reads the marks only then, and narrows to the same contact
    model::LogFilter f;
    EXPECT_EQ(map(f).find("total")->as_u64(), 2u);
    f.only_new = true;
    EXPECT_EQ(map(f).find("total")->as_u64(), 1u);
}

// The page and the map read from the row columns against the rule read
// from the contacts: the total, the facets, the rows and the map's stations
// of one filter each (and two facets together), on a log of mixed cases,
// work profiles with names read last, own and QRZ confirmations, locators
// and days, a long call, a station's contacts that tie on the start, a
// contact in the trash; then again after edits, a new contact and a
// restore, which the columns carry over from the record before.
TEST_F(RowsTest, EveryFilterReadsTheColumnsAsTheContactsSay) {
    // Takes the contact by value and returns the copy with the fields set, so calls can be nested
    // inside log().
    const auto with = [](Qso q, std::initializer_list<std::pair<const char*, const char*>> fields) {
        for (const auto& [name, value] : fields) q.fields[name] = value;
        return q;
    };
    // Holds only the contacts edited later, so its indexes are not the logging order: two contacts
    // logged below are not added to it. Index 3 is the long call, 4 the SP1AA contact at JO90 and
    // 5 the G4ABC contact, which goes to the trash.
    std::vector<Uuid> logged;
    logged.push_back(log(with(row_contact("SP1AA", "20m", "2024-05-01T10:00:00Z", "JO91ab"),
                              {{"APP_KORVALE_ACTIVITY_ID", "park"}, {"APP_KORVALE_ACTIVITY_NAME", "Park"}})));
    logged.push_back(
        log(with(row_contact("DL1ABC", "20M", "2024-05-02T10:00:00Z", "jo92"),
                 {{"APP_KORVALE_ACTIVITY_ID", "park"}, {"APP_KORVALE_ACTIVITY_NAME", "Park 2"}, {"QSL_RCVD", "Y"}})));
    Qso ssb = row_contact("OK1ZZ", "40m", "2024-05-02T23:59:59Z", "KO02");
    ssb.mode = "ssb";
    logged.push_back(log(with(ssb, {{"APP_KORVALE_ACTIVITY_ID", "contest"}})));
    logged.push_back(log(row_contact("KH6/VP2VAB/W1AW/MM", "40m", "2024-05-03T00:00:00Z", "JO91ab")));
    // Ties with the first contact on call and start, and its locator differs from that one only in
    // case, so both fall on one map station with nothing but the id to order them.
    log(with(row_contact("SP1AA", "40m", "2024-05-01T10:00:00Z", "JO91AB"), {{"EQSL_QSL_RCVD", "Y"}}));
    log(row_contact("SP1AA", "15m", "2024-05-01T11:00:00Z", "jo91AB12"));
    logged.push_back(log(with(row_contact("SP1AA", "20m", "2024-05-03T08:00:00Z", "JO90"), {{"LOTW_QSL_RCVD", "Y"}})));
    logged.push_back(log(row_contact("G4ABC", "40m", "2024-05-03T09:00:00Z", "IO91")));
    const Uuid qrz = log(row_contact("F5XYZ", "20m", "2024-05-04T09:00:00Z", "JN18"));
    {
        store::Store s = open();
        logbooks::write_qso_changes_for_service(
            s, {{qrz, model::Confirmation{"qrz_rcvd", {{"APP_KORVALE_QRZ_QSL_RCVD", "Y"}}, {}, std::nullopt}}});
    }
    trash(logged[5]);

    using Choose = void (*)(requests::Rows&);
    // Each entry changes a default request in one respect, or in two for "band and mode". An entry
    // added here is checked in both rounds without further code.
    const std::pair<const char*, Choose> filters[] = {
        {"none", [](requests::Rows&) {}},
        {"band", [](requests::Rows& r) { r.bands = {"20m"}; }},
        {"mode", [](requests::Rows& r) { r.modes = {"SSB"}; }},
        {"band and mode",
         [](requests::Rows& r) {
             r.bands = {"40M"};
             r.modes = {"cw"};
         }},
        {"no profile", [](requests::Rows& r) { r.activities = {""}; }},
        {"profile", [](requests::Rows& r) { r.activities = {"PARK"}; }},
        {"only new", [](requests::Rows& r) { r.only_new = true; }},
        {"confirmed", [](requests::Rows& r) { r.confirmed = true; }},
        {"unconfirmed", [](requests::Rows& r) { r.unconfirmed = true; }},
        {"grid", [](requests::Rows& r) { r.grid = "jo91"; }},
        {"grid of a field", [](requests::Rows& r) { r.grid = "JO9"; }},
        {"day", [](requests::Rows& r) { r.day = "2024-05-02"; }},
        {"query", [](requests::Rows& r) { r.query = "sp1"; }},
        {"own callsigns", [](requests::Rows& r) { r.query = "de SP5A"; }},
        {"by call", [](requests::Rows& r) { r.sort = RowsSort::call; }},
        {"by mode", [](requests::Rows& r) { r.sort = RowsSort::mode; }},
    };
    // Runs every filter twice, through the handlers and through the matcher applied to each
    // contact, and compares the results. The index, marks and labels come from this session's
    // cached log, so both sides judge the same state of it.
    const auto check = [&](const std::string& when) {
        store::Store s = open();
        const auto cache = contact_cache::cached_contacts(session().slot<contact_cache::ContactCacheSlot>(), s);
        const auto& news = contact_cache::mark_index_of(*cache)->marks;
        const model::ConfirmationLabels& labels = contact_cache::confirmation_labels(*cache);
        for (const auto& [name, choose] : filters) {
            requests::Rows r = page(RowsPage::active, RowsSort::time, true);
            choose(r);
            // The handler's own conversion is used, so both sides and the map request work from
            // one filter and any difference lies in how it is applied.
            const model::LogFilter f = rows_filter(r);
            const model::LogFilterMatcher matcher(f);
            std::vector<model::SharedView> matched;
            struct Expected {
                std::string key;
                Uuid id;
            };
            std::vector<Expected> kept;
            for (const model::SharedView& v : *cache->contacts) {
                const Qso* q = model::current_qso(*v);
                if (!q || !matcher.variant_matches(*v, q, news, labels)) continue;
                // Collected before facets_admit, because facets are counted over more than the
                // rows shown: with bands set to 20m, a 40m contact is turned away from the rows
                // but still handed to count_filter_facets.
                matched.push_back(v);
                if (!matcher.facets_admit(*q)) continue;
                // Covers only the sorts used in the table: time, call, and mode for anything else.
                // A filter that sorts by band would need its own key here, or it would be compared
                // by mode.
                const std::string key = r.sort == RowsSort::time   ? q->start_utc
                                        : r.sort == RowsSort::call ? q->call
                                                                   : q->mode;
                kept.push_back({key, v->id});
            }
            // The requests are descending, so both the key and the id run from large to small.
            std::sort(kept.begin(), kept.end(), [](const Expected& a, const Expected& b) {
                return a.key != b.key ? a.key > b.key : a.id > b.id;
            });
            std::vector<Uuid> expected;
            for (const Expected& e : kept) expected.push_back(e.id);
            const RowsReply reply = handle_rows(session(), s, r);
            const model::FilterFacets facets = model::count_filter_facets(matched, f, {});
            EXPECT_EQ(reply.total, kept.size()) << when << ", " << name;
            EXPECT_EQ(ids(reply), expected) << when << ", " << name;
            EXPECT_EQ(reply.bands, facets.bands) << when << ", " << name;
            EXPECT_EQ(reply.modes, facets.modes) << when << ", " << name;
            EXPECT_EQ(reply.activities, facets.activities) << when << ", " << name;

            const model::MapStations stations = model::collect_map_stations(*cache->contacts, matcher, news, labels);
            const MapRowsReply map = handle_map_rows(session(), s, f);
            EXPECT_EQ(map.total, stations.total) << when << ", " << name;
            EXPECT_EQ(map.unlocated, stations.unlocated) << when << ", " << name;
            std::vector<model::MapStation> points;
            // The expected stations are taken in the order of the points container, so the
            // comparison covers the order of the map's stations as well as their content.
            for (const auto& [key, cell] : stations.points) points.push_back(model::map_station_entry(key, cell));
            EXPECT_EQ(map.stations, points) << when << ", " << name;
            EXPECT_EQ(map.bands, facets.bands) << when << ", " << name;
            EXPECT_EQ(map.activities, facets.activities) << when << ", " << name;
        }
    };
    check("as logged");

    // Changes band, mode, locator and profile name of one contact at once, so a value carried over
    // from its earlier state would show up under several filters.
    Qso moved = with(row_contact("SP1AA", "40m", "2024-05-01T10:00:00Z", "KO01"),
                     {{"APP_KORVALE_ACTIVITY_ID", "park"}, {"APP_KORVALE_ACTIVITY_NAME", "Park 3"}});
    moved.mode = "FT8";
    write(logged[0], model::put_change(moved));
    // The new content has neither the profile nor the QSL_RCVD field it had before, so this
    // contact must leave both the profile and the confirmed filter.
    write(logged[1], model::put_change(row_contact("DL1ABC", "20M", "2024-05-02T10:00:00Z", "jo92")));
    write(logged[5], model::restore_change(row_contact("G4ABC", "40m", "2024-05-03T09:00:00Z", "IO91")));
    log(with(row_contact("EA1AAA", "20m", "2024-05-02T12:00:00Z", "IN80"), {{"APP_KORVALE_ACTIVITY_ID", "contest"}}));
    trash(logged[3]);
    check("after edits");
}

// The early page of a fresh session, read from the store while the log is
// read on a worker, against the same request asked again, which waits for
// the whole log: the same rows, labels and total, on windows of a log with
// ties on the start, a live view without content, a damaged one, a contact
// in the trash and a QRZ confirmation; and after edits made while that session reads
// its log, against the early page of another fresh session.
TEST_F(RowsTest, TheEarlyPageIsThePageOfTheWholeLog) {
    std::vector<Uuid> logged;
    // The day is 1 + i % 4, so twelve contacts fall on four starts with three on each, and the id
    // has to order every tie. DXCC takes three values, which gives repeats as well as new ones.
    for (int i = 0; i < 12; ++i) {
        Qso q = row_contact("SP" + std::to_string(i) + "AA", i % 2 ? "20m" : "40m",
                            "2024-05-0" + std::to_string(1 + i % 4) + "T10:00:00Z");
        q.fields["DXCC"] = std::to_string(230 + i % 3);
        logged.push_back(log(q));
    }
    trash(logged[3]);
    const Uuid bare = new_uuid_v4();
    {
        store::Store s = open();
        logbooks::write_qso_changes_for_service(
            s, {{logged[7], model::Confirmation{"qrz_rcvd", {{"APP_KORVALE_QRZ_QSL_RCVD", "Y"}}, {}, std::nullopt}}});
        // The first view is live but has no variants. The second has JSON cut off in the middle,
        // so it cannot be parsed and must be counted by neither page.
        store::testing::edit_views(
            s.connection,
            fmt::format(
                R"(INSERT INTO views(id,json,state) VALUES ('{0}','{{"id":"{0}","deleted":false,"conflict":false,"variants":[]}}',0);)"
                R"(INSERT INTO views(id,json,state) VALUES ('{1}','{{"id":"{1}","variants":[',0))",
                bare.to_string(), new_uuid_v4().to_string()));
    }
    const auto early = [](std::uint64_t offset, std::uint64_t limit) {
        requests::Rows r = page(RowsPage::active, RowsSort::time, true);
        r.offset = offset;
        r.limit = limit;
        return r;
    };
    // Facets and marks are left out of the comparison because a pending reply comes without them.
    const auto expect_same = [](const RowsReply& a, const RowsReply& b, const std::string& what) {
        EXPECT_EQ(ids(a), ids(b)) << what;
        EXPECT_EQ(a.rows, b.rows) << what;
        EXPECT_EQ(a.confirmations, b.confirmations) << what;
        EXPECT_EQ(a.total, b.total) << what;
    };
    // Every call builds a new session over the same folder, so nothing read earlier can answer it.
    // Its first reply shows whether the request qualifies for an early page.
    const auto early_page = [&](const requests::Rows& r) {
        composition::HandledSession fresh(folder(), identities_.store);
        store::Store s = session::open_joined_store(fresh);
        return handle_rows(fresh, s, r);
    };
    // With twelve rows, {4, 5} lies in the middle, {11, 10} holds only the last row and {20, 5}
    // starts past the end, where the early page must still give the right total.
    const std::pair<std::uint64_t, std::uint64_t> windows[] = {{0, 100}, {0, 3}, {4, 5}, {11, 10}, {20, 5}};
    for (const auto& [offset, limit] : windows) {
        const std::string what = std::to_string(offset) + "+" + std::to_string(limit);
        composition::HandledSession fresh(folder(), identities_.store);
        store::Store s = session::open_joined_store(fresh);
        const RowsReply first = handle_rows(fresh, s, early(offset, limit));
        const RowsReply whole = handle_rows(fresh, s, early(offset, limit));
        EXPECT_TRUE(first.pending) << what;
        EXPECT_TRUE(first.bands.empty() && first.news.empty()) << what;
        EXPECT_FALSE(whole.pending) << what;
        // Marks are demanded only of the window that holds the whole log; a short window may
        // contain no new contact.
        EXPECT_TRUE(limit < 100 || !whole.news.empty()) << what;
        expect_same(first, whole, what);
    }
    const RowsReply all = early_page(early(0, 100));
    EXPECT_EQ(all.rows.front().id, bare);  // without content first, newest first
    // Twelve logged, less the one in the trash, plus the bare view; the damaged one is not
    // counted.
    EXPECT_EQ(all.total, 12u);
    EXPECT_EQ(all.confirmations.at(logged[7]), std::vector<std::string>{"QRZ"});

    // edits while the first session reads its log
    composition::HandledSession loading(folder(), identities_.store);
    store::Store s = session::open_joined_store(loading);
    // This request starts the session's reading of the log. The writes below come while that
    // reading may still be going on, and the next request must include them whichever finishes
    // first.
    EXPECT_TRUE(handle_rows(loading, s, early(0, 5)).pending);
    write(logged[11], model::put_change(row_contact("SP11AA", "20m", "2024-06-01T10:00:00Z")));
    trash(logged[2]);
    const Uuid added = log(row_contact("DL9ZZ", "20m", "2024-05-04T10:00:00Z"));
    {
        store::Store w = open();
        logbooks::write_qso_changes_for_service(
            w, {{added, model::Confirmation{"qrz_rcvd", {{"APP_KORVALE_QRZ_QSL_RCVD", "Y"}}, {}, std::nullopt}}});
    }
    const RowsReply after = handle_rows(loading, s, early(0, 5));
    EXPECT_FALSE(after.pending);
    expect_same(early_page(early(0, 5)), after, "after edits");
    // The bare view stays at index 0. The contact moved to June follows as the newest one with
    // content.
    EXPECT_EQ(ids(after)[1], logged[11]);

    // a request that is not the first page newest first waits for the log
    using Choose = void (*)(requests::Rows&);
    // Each entry changes one property of a request that would get an early page, so a reply that
    // is not pending can be put down to that property alone.
    const std::pair<const char*, Choose> others[] = {
        {"ascending", [](requests::Rows& r) { r.descending = false; }},
        {"by call", [](requests::Rows& r) { r.sort = RowsSort::call; }},
        {"trash", [](requests::Rows& r) { r.page = RowsPage::trash; }},
        {"query", [](requests::Rows& r) { r.query = "sp"; }},
        {"band", [](requests::Rows& r) { r.bands = {"20m"}; }},
        {"day", [](requests::Rows& r) { r.day = "2024-05-01"; }},
    };
    for (const auto& [name, choose] : others) {
        requests::Rows r = early(0, 5);
        choose(r);
        EXPECT_FALSE(early_page(r).pending) << name;
    }
}

// The early page reads the newest rows by the columns of their order. A
// row whose columns do not say what its text says leaves the page to the
// whole read; one whose columns were not made from its text (a writer that
// knows no such columns) has them made at the next opening, and one on the
// page whose text is damaged leaves the page to that read too. The early
// page is the whole read's page in every case.
TEST_F(RowsTest, TheEarlyPageIsThePageOfTheWholeLogWhateverItsColumnsSay) {
    std::vector<Uuid> logged;
    // One contact a day, so front() is the oldest and back() the newest, which is what {0} and {1}
    // in the statements stand for.
    for (int i = 0; i < 6; ++i)
        logged.push_back(log(
            row_contact("SP" + std::to_string(i) + "AA", "20m", "2024-05-0" + std::to_string(1 + i) + "T10:00:00Z")));
    struct Case {
        const char* name;
        std::string sql;            // {0} the oldest contact, {1} the newest
        bool signed_again;          // the text's digest made again, its columns left
        std::uint64_t early_up_to;  // the longest page still answered before the log is read
        std::uint64_t early_total, total;
    };
    // The place the columns give a row decides how long an early page may be. A start in 2030, or
    // no content, puts the altered row at the top, so even one row meets it and early_up_to is 0.
    // The last case damages the oldest row, the sixth: limits 1 and 3 do not reach it, 100 does.
    // There the early total is still 6 while the whole read finds 5.
    const Case cases[] = {
        {"columns of a later start", "UPDATE views SET start_utc='2030-01-01T00:00:00Z' WHERE id='{0}'", false, 0, 6,
         6},
        {"columns of no content", "UPDATE views SET content=0, start_utc=NULL WHERE id='{0}'", false, 0, 6, 6},
        {"written without its columns", "UPDATE views SET start_digest=NULL WHERE id='{1}'", false, 100, 6, 6},
        {"rewritten by a writer that knows no columns",
         "UPDATE views SET json=replace(json, '2024-05-01T10:00:00Z', '2030-01-01T00:00:00Z') WHERE id='{0}'", true,
         100, 6, 6},
        {"damaged, without its columns",
         "UPDATE views SET json=replace(json, 'SP5AA', 'SP5AB'), start_digest=NULL WHERE id='{1}'", false, 0, 5, 5},
        // Counted before the log is read as the snapshot counts it; the
        // read that finds it tells the page.
        {"damaged, its columns kept", "UPDATE views SET json=replace(json, 'SP0AA', 'SP0AB') WHERE id='{0}'", false, 3,
         6, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            store::Store s = open();
            // fmt::runtime is needed because the text is chosen at run time and cannot be checked
            // by the compiler. Each statement uses only one of the two ids, which fmt allows.
            s.connection.execute_batch(
                fmt::format(fmt::runtime(c.sql), logged.front().to_string(), logged.back().to_string()));
            // The digest is made again from the changed JSON, so the row counts as validly
            // rewritten and not as damaged. Its order columns still describe the old text, which
            // is the state this case is about.
            if (c.signed_again) {
                const std::string id = logged.front().to_string();
                store::Statement text(s.connection, "SELECT json FROM views WHERE id=?");
                text.bind(1, std::string_view(id));
                ASSERT_TRUE(text.step());
                const std::string digest = sha256_hex(text.text(0));
                store::Statement sign(s.connection, "UPDATE views SET digest=? WHERE id=?");
                sign.bind(1, std::string_view(digest));
                sign.bind(2, std::string_view(id));
                sign.step();
            }
        }
        // Each limit gets a new session, because only a session that has not read the log can
        // answer early.
        for (const std::uint64_t limit : {1u, 3u, 100u}) {
            SCOPED_TRACE(limit);
            composition::HandledSession fresh(folder(), identities_.store);
            store::Store s = session::open_joined_store(fresh);
            requests::Rows r = page(RowsPage::active, RowsSort::time, true);
            r.limit = limit;
            const RowsReply first = handle_rows(fresh, s, r);
            const RowsReply whole = handle_rows(fresh, s, r);
            EXPECT_FALSE(whole.pending);
            EXPECT_EQ(ids(first), ids(whole));
            EXPECT_EQ(first.rows, whole.rows);
            EXPECT_EQ(whole.total, c.total);
            // With early_up_to 3, limits 1 and 3 must be pending and 100 must not; with 0 none is,
            // and with 100 all are.
            EXPECT_EQ(first.pending, limit <= c.early_up_to);
            if (first.pending) {
                EXPECT_EQ(first.total, c.early_total);
            }
        }
        // Brings the views back from the log before the next case, so an alteration does not carry
        // over. Without it the case after the first damaged one would begin with five contacts
        // instead of six.
        store::Store s = open();
        logbooks::rebuild_log(s);
    }
}

// A log whose record is not kept is read again by every request: after the
// one pending page, the next ones wait for their own reading, so that the
// screen asking again for the marks gets them.
TEST_F(RowsTest, AnEarlyPageOfALogNotKeptIsOneOnly) {
    const Uuid id = log(row_contact("SP1AA", "20m", "2024-05-01T10:00:00Z"));
    {
        store::Store s = open();
        // Without this row the record of the log is not kept. It is removed before the fresh
        // session opens, so that session never sees a kept one.
        s.connection.execute_batch("DELETE FROM meta WHERE id='views_version'");
    }
    composition::HandledSession fresh(folder(), identities_.store);
    store::Store s = session::open_joined_store(fresh);
    requests::Rows r = page(RowsPage::active, RowsSort::time, true);
    const RowsReply first = handle_rows(fresh, s, r);
    EXPECT_TRUE(first.pending);
    // Asked twice more, since each request reads the log anew and the third could fall back to a
    // pending page just as the second could.
    for (int again = 0; again < 2; ++again) {
        const RowsReply next = handle_rows(fresh, s, r);
        EXPECT_FALSE(next.pending) << again;
        EXPECT_EQ(ids(next), std::vector<Uuid>{id}) << again;
    }
}

}  // namespace
}  // namespace korvale::handlers
