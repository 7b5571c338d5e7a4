// What field mode reads back: the callsign context, the contact pages with
// their filter and bounds, and the map's stations.
#include <gtest/gtest.h>

#include <string>

#include "dispatch/field/field_support.hpp"
#include "store/rows.hpp"

namespace korvale::dispatch {
namespace {

using testing::FieldTest;

// Stores contacts straight into the logbook, tagged as if field mode had logged them, and compares
// what the contacts, map, context and state commands reply with exact expected text. Seeding goes
// through contact(). Each read goes through the inherited field(), which parses the JSON request
// and runs it on a clock standing at 2024-05-01T10:00:00Z. Contacts made by contact() within one
// test share a random outing id that no start command ever created, so they belong to the preset
// but not to the current outing.
class FieldLists : public FieldTest {
public:
    // A contact of the profile's outing, written as the logging step tags it.
    Uuid contact(const std::string& call, const std::string& start, const std::string& grid = "",
                 std::initializer_list<std::pair<const char*, const char*>> fields = {},
                 const std::string& band = "20m", const std::string& mode = "CW") {
        model::Qso q = store::testing::sample_qso();
        q.call = call;
        q.start_utc = start;
        q.gridsquare = grid;
        q.band = band;
        q.mode = mode;
        q.fields["APP_KORVALE_ACTIVITY_ID"] = profile.to_string();
        q.fields["APP_KORVALE_ACTIVATION_ID"] = outing;
        // Applied after the two tags, so a caller's pair with the same key would win over them.
        for (const auto& [k, v] : fields) q.fields[k] = v;
        return add(std::move(q));
    }
    json::Value contacts(const std::string& query, const std::string& grid, bool squares, int offset = 0,
                         int limit = 100) {
        // Query and grid pass through the JSON writer because a quote or backslash in them would
        // otherwise break the request; numbers and the flag can be spliced in as they are.
        return field(R"({"command":"contacts","profile":)" + quoted(profile) + R"(,"offset":)" +
                     std::to_string(offset) + R"(,"limit":)" + std::to_string(limit) + R"(,"query":)" +
                     json::write_compact(json::Value(query)) + R"(,"grid":)" + json::write_compact(json::Value(grid)) +
                     R"(,"squares":)" + (squares ? "true" : "false") + "}");
    }
    std::string calls_of(const json::Value& page) {
        std::string out;
        // Keeps the order of the page, so one string comparison checks both which contacts came
        // back and how they are sorted. An empty page gives "".
        for (const json::Value& c : page.find("contacts")->items())
            out += (out.empty() ? "" : " ") + c.find("qso")->find("call")->as_string();
        return out;
    }
    std::string outing = new_uuid_v4().to_string();
};

// The four contacts are added oldest first and expected newest first.
TEST_F(FieldLists, ContactPagesFilterByTextAndLocator) {
    contact("SP1AAA", "2024-05-01T08:00:00Z", "KO02MD", {{"QTH", "Warszawa"}});
    contact("SP2BBB", "2024-05-01T09:00:00Z", "ko02");
    contact("SP3CCC", "2024-05-01T10:00:00Z", "jo91");
    contact("SP4DDD", "2024-05-01T11:00:00Z");
    // A fifth contact under another activity id. It must appear in no page, which is why the total
    // below is 4 and not 5.
    model::Qso other = store::testing::sample_qso();
    other.fields["APP_KORVALE_ACTIVITY_ID"] = new_uuid_v4().to_string();
    add(other);

    struct Case {
        const char* query;
        const char* grid;
        bool squares;
        const char* calls;
    };
    // The query is trimmed, ignores case and also looks beyond the call: " warsz " hits a QTH and
    // "JO" hits the locator jo91. With squares on, KO02 takes in KO02MD as well as ko02; with it
    // off, only the locator equal to ko02 matches. The last row needs both filters to hold: "sp"
    // fits all four calls, JO91 leaves one.
    const Case cases[] = {
        {"", "", false, "SP4DDD SP3CCC SP2BBB SP1AAA"},
        {" warsz ", "", false, "SP1AAA"},
        {"JO", "", false, "SP3CCC"},
        {"", "KO02", true, "SP2BBB SP1AAA"},
        {"", "ko02", false, "SP2BBB"},
        {"sp", "JO91", false, "SP3CCC"},
    };
    for (const Case& c : cases) EXPECT_EQ(calls_of(contacts(c.query, c.grid, c.squares)), c.calls) << c.query << c.grid;
    // Offset 1 skips SP4DDD and limit 2 takes the next two, while total still counts every match.
    // An offset past the end, 9 of 4, is an empty page and not a refusal.
    const json::Value page = contacts("", "", false, 1, 2);
    EXPECT_EQ(page.find("total")->as_u64(), 4u);
    EXPECT_EQ(calls_of(page), "SP3CCC SP2BBB");
    EXPECT_EQ(calls_of(contacts("", "", false, 9, 2)), "");
}

TEST_F(FieldLists, ContactPagesRefuseTheirBounds) {
    struct Case {
        int offset;
        int limit;
        std::string query;
        std::string grid;
        const char* outcome;
    };
    // Offsets run to 1,000,000 and limits from 1 to 100, both inclusive. The fourth row breaks the
    // offset and the query length at once and expects the page message, so the page is checked
    // first. The 128 x's plus a space are refused although queries get trimmed: the length is
    // taken before trimming. A grid may have 8 characters, not 9.
    const Case cases[] = {
        {1'000'000, 100, "", "", "ok"},
        {0, 101, "", "", "invalid contact page"},
        {0, 0, "", "", "invalid contact page"},
        {1'000'001, 1, std::string(200, 'x'), "", "invalid contact page"},
        {0, 1, std::string(128, 'x'), "12345678", "ok"},
        {0, 1, std::string(128, 'x') + " ", "", "invalid contact filter"},
        {0, 1, "", "123456789", "invalid contact filter"},
    };
    for (const Case& c : cases) {
        std::string got = "ok";
        try {
            contacts(c.query, c.grid, false, c.offset, c.limit);
        } catch (const Error& e) {
            got = e.message();
        }
        EXPECT_EQ(got, c.outcome) << c.offset << " " << c.limit;
    }
}

TEST_F(FieldLists, TheMapGathersStationsByCallAndLocator) {
    // Added out of time order, so the station order expected below can't come from the order of
    // insertion.
    contact("SP1AAA", "2024-05-01T08:00:00Z", "JO91");
    const Uuid newest = contact("SP1AAA", "2024-05-01T09:00:00Z", "jo91ab");
    contact("SP1AAA", "2024-05-01T07:00:00Z", "jo91");
    contact("SP1AAA", "2024-05-01T06:00:00Z", "KO02");
    contact("SP2BBB", "2024-05-01T05:00:00Z");
    const json::Value map = field(R"({"command":"map","profile":)" + quoted(profile) + "}");
    EXPECT_EQ(map.find("total")->as_u64(), 5u);
    EXPECT_EQ(map.find("profile_total")->as_u64(), 5u);
    EXPECT_EQ(map.find("unlocated")->as_u64(), 1u);
    EXPECT_FALSE(map.find("limited")->as_bool());
    // One "call/locator/count" per station. JO91 and jo91 fall together as a count of 2, while the
    // longer JO91ab stays a station of its own. The order follows each station's latest contact:
    // 09:00, 08:00, 06:00. SP2BBB has no locator, so it counts only as unlocated.
    std::string stations;
    for (const json::Value& s : map.find("stations")->items())
        stations += s.find("call")->as_string() + "/" + s.find("grid")->as_string() + "/" +
                    std::to_string(s.find("count")->as_u64()) + " ";
    EXPECT_EQ(stations, "SP1AAA/JO91ab/1 SP1AAA/JO91/2 SP1AAA/KO02/1 ");
    EXPECT_EQ(map.find("stations")->items().front().find("row")->find("id")->as_string(), newest.to_string());
}

TEST_F(FieldLists, TheContextCountsByBaseCallAndWorkedBeforeByTheExactOne) {
    field(start(profile));
    const std::string today = "2024-05-01T09:00:00Z";
    // Eight contacts on 20 to 27 April, all on 20m CW like the running outing.
    for (int i = 0; i < 8; ++i) contact("N0CALL", "2024-04-2" + std::to_string(i) + "T10:00:00Z");
    contact("N0CALL/P", today);
    // Upper-case band on purpose: it must still count as worked before on 20m.
    contact("N0CALL", today, "", {}, "20M", "CW");
    contact("N0CALL", today, "", {}, "40m", "CW");
    const Uuid trashed = contact("N0CALL", today);
    trash(trashed);
    // Of the twelve contacts the trashed one drops out, leaving 8 + 3 = 11 for the base call.
    // Worked before is 8 + 1 = 9, the one being today's 20M contact, which is also the only one
    // counted for today. The recent list stops at 6.
    const json::Value context = field(R"({"command":"context","call":" n0call "})");
    EXPECT_EQ(context.find("count")->as_u64(), 11u);
    EXPECT_EQ(context.find("recent")->size(), 6u);
    EXPECT_EQ(context.find("in_activation")->as_u64(), 0u);  // another outing's id
    EXPECT_EQ(context.find("b4")->as_u64(), 9u);             // 20m CW, not /P, not 40m
    EXPECT_EQ(context.find("today")->as_u64(), 1u);
    EXPECT_EQ(context.find("recent")->items().front().find("qso")->find("start_utc")->as_string(), today);

    struct Case {
        std::string call;
        const char* outcome;
    };
    // 32 characters is the longest call accepted. Hyphens and non-ASCII letters are refused, but a
    // blank call is a valid question.
    const Case cases[] = {{std::string(32, 'A'), "ok"},
                          {std::string(33, 'A'), "invalid callsign"},
                          {"N0CALL-1", "invalid callsign"},
                          {"N0CAŁL", "invalid callsign"},
                          {"   ", "ok"}};
    for (const Case& c : cases)
        EXPECT_EQ(outcome(R"({"command":"context","call":)" + json::write_compact(json::Value(c.call)) + "}"),
                  c.outcome)
            << c.call;
}

std::string members_of(const json::Value& v) {
    std::string out;
    for (const auto& m : v.members()) out += (out.empty() ? "" : " ") + m.key;
    return out;
}

TEST_F(FieldLists, EveryReplyCarriesAllItsMembersInKeyOrder) {
    {
        // The block closes this store handle before the requests below run. The value is above the
        // signed 32-bit maximum of 2,147,483,647, so a narrower revision number would show up as a
        // wrong reply.
        auto s = open();
        store::put_meta_json(s.connection, "views_changed", "3000000000");
    }
    // The preset's id is random, so the profiles are checked by count and then emptied; the rest
    // can be compared as exact text.
    json::Value idle = state();
    ASSERT_EQ(idle.find("profiles")->size(), 1u);
    idle.set("profiles", json::Value::array());
    EXPECT_EQ(json::write_compact(idle), R"({"count":0,"current":null,"draft":null,"profiles":[],"progress":[],)"
                                         R"("recent":[],"revision":3000000000,"sessions":[],"today":0})");
    // Needs a locator, or the station list would be empty and front() below would have nothing to
    // read.
    const Uuid id = contact("SP1AAA", "2024-05-01T08:00:00Z", "JO91");
    field(start(profile));
    const std::string p = quoted(profile);
    struct Case {
        std::string request;
        const char* members;
    };
    const Case cases[] = {
        {R"({"command":"state"})", "count current draft profiles progress recent revision sessions today"},
        {R"({"command":"context","call":""})", "b4 count in_activation recent today"},
        {R"({"command":"context","call":"SP1AAA"})", "b4 count in_activation recent today"},
        {R"({"command":"contacts","profile":)" + p + R"(,"offset":0,"limit":1,"query":"","grid":"","squares":false})",
         "contacts total"},
        {R"({"command":"map","profile":)" + p + "}", "limited profile_total stations total unlocated"},
        {R"({"command":"contact","id":)" + quoted(id) + "}", "conflict deleted id variants"},
    };
    for (const Case& c : cases) EXPECT_EQ(members_of(field(c.request)), c.members) << c.request;
    // Cases 3 and 4 are picked by position, the contacts and map requests; a row inserted above
    // them shifts these indexes.
    const json::Value page = field(cases[3].request);
    EXPECT_EQ(members_of(page.find("contacts")->items().front()), "id qso");
    const json::Value map = field(cases[4].request);
    EXPECT_EQ(members_of(map.find("stations")->items().front()), "call count grid row");
    const json::Value now = state();
    EXPECT_EQ(members_of(*now.find("current")), "id name phase profile_id started_at");
    EXPECT_EQ(members_of(*now.find("draft")), "activation_id entry id operating revision");
}

}  // namespace
}  // namespace korvale::dispatch
