/*
 * Checks the grouping of contacts into contest sessions, the header values suggested from a
 * group's contacts, the JSON reply, and the lookup of one session by contest and start time.
 * Contacts come from contest_contact and countries from the small table kCountries, so no outside
 * data is needed. Sessions are expected newest first, each with its contacts oldest first. The
 * start text of a session is the key that handle_cabrillo later matches, so grouping and lookup
 * must agree on it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cabrillo/json.hpp"
#include "cabrillo/sessions.hpp"

namespace korvale::cabrillo {
namespace {

using model::Qso;

// Leaves operator_ and TX_PWR unset, so the operator falls back to the station callsign and the
// suggested power stays blank unless a test fills them in.
Qso contest_contact(std::string contest, std::string start, std::string band = "20m", std::string mode = "CW") {
    Qso q;
    q.station_callsign = "SP5ABC";
    q.call = "DL1AB";
    q.start_utc = std::move(start);
    q.band = std::move(band);
    q.mode = std::move(mode);
    q.fields["CONTEST_ID"] = std::move(contest);
    return q;
}

// Values are entity, CQ zone and ITU zone. The KL7 and KH6 prefixes must be tested before the bare
// K, which would match them too and give 291 instead of 6 or 110.
const CountryOf kCountries = [](std::string_view call) -> std::optional<Country> {
    if (call.starts_with("SP")) return Country{269, 15, 28};
    if (call.starts_with("KL7")) return Country{6, 1, 1};
    if (call.starts_with("KH6")) return Country{110, 31, 61};
    if (call.starts_with("VE")) return Country{1, 5, 9};
    if (call.starts_with("K")) return Country{291, 5, 8};
    return std::nullopt;
};

TEST(ContestSessions, GroupingBy24Hours) {
    const std::vector<Qso> contacts{
        contest_contact("test-cw", "2024-03-03T11:00:00Z"),
        contest_contact(" TEST-CW ", "2024-03-02T12:00:00Z"),
        contest_contact("TEST-CW", "2024-03-04T11:00:01Z"),  // 24 h and 1 s after the one before
        contest_contact("OTHER", "2024-03-02T13:00:00Z"),    // interleaved in time, a session of its own
        contest_contact("  ", "2024-03-02T12:30:00Z"),       // blank: no contest
        contest_contact("OTHER", "2024-03-03T13:00:00Z"),    // exactly 24 h later: the same session
        // Reads as 0 s and sorts last: a gap below zero joins the session.
        contest_contact("OTHER", "not a time"),
    };
    const std::vector<ContestSession> sessions = handle_contest_sessions(contacts, kCountries);
    ASSERT_EQ(sessions.size(), 3u);
    const auto row = [](const ContestSession& s) {
        return s.contest + " " + s.start + " " + s.end + " " + std::to_string(s.count);
    };
    // The order follows the start, not the end: OTHER ends in "not a time", which would put it
    // first by text or last as 0 s, yet it stands in the middle. That unreadable time is also kept
    // word for word as the end.
    EXPECT_EQ(row(sessions[0]), "TEST-CW 2024-03-04T11:00:01Z 2024-03-04T11:00:01Z 1");
    EXPECT_EQ(row(sessions[1]), "OTHER 2024-03-02T13:00:00Z not a time 3");
    EXPECT_EQ(row(sessions[2]), "TEST-CW 2024-03-02T12:00:00Z 2024-03-03T11:00:00Z 2");
    EXPECT_EQ(sessions[2].contacts.size(), 2u);
    // The input lists the 3 March contact first, so this shows that contacts are sorted inside the
    // session.
    EXPECT_EQ(sessions[2].contacts[0].start_utc, "2024-03-02T12:00:00Z");
    EXPECT_EQ(sessions[2].station, "SP5ABC");
    EXPECT_TRUE(handle_contest_sessions({}, kCountries).empty());
}

TEST(ContestSessions, TwentyThreeAndTwentyFiveHours) {
    const std::vector<Qso> one{contest_contact("X", "2024-03-02T00:00:00Z"),
                               contest_contact("X", "2024-03-02T23:00:00Z")};
    EXPECT_EQ(handle_contest_sessions(one, kCountries).size(), 1u);
    // The gap is 25 h, over the 24 h limit, so the same contest splits in two and the later part
    // comes first.
    const std::vector<Qso> two{contest_contact("X", "2024-03-02T00:00:00Z"),
                               contest_contact("X", "2024-03-03T01:00:00Z")};
    const auto sessions = handle_contest_sessions(two, kCountries);
    ASSERT_EQ(sessions.size(), 2u);
    EXPECT_EQ(sessions[0].start, "2024-03-03T01:00:00Z");
}

Suggested suggest(const std::vector<Qso>& contacts) { return suggest_cabrillo_header(contacts, kCountries); }

TEST(ContestSessions, Suggestions) {
    const auto on = [](std::vector<std::pair<std::string, std::string>> band_mode) {
        std::vector<Qso> out;
        for (auto& [band, mode] : band_mode) out.push_back(contest_contact("X", "2024-03-02T00:00:00Z", band, mode));
        return out;
    };
    EXPECT_EQ(suggest(on({{"20m", "CW"}, {"40m", "CW"}})).category_band, "ALL");
    // Bands are trimmed and compared without case, so these two count as one band.
    EXPECT_EQ(suggest(on({{"20m", "CW"}, {" 20M ", "CW"}})).category_band, "20M");
    // A single band can still give ALL when it has no category value of its own.
    EXPECT_EQ(suggest(on({{"30m", "CW"}})).category_band, "ALL");
    EXPECT_EQ(suggest(on({{"70cm", "CW"}})).category_band, "432");
    EXPECT_EQ(suggest(on({{"6m", "CW"}})).category_band, "6M");
    EXPECT_EQ(suggest(on({{"1.25m", "CW"}})).category_band, "222");
    // An unknown band is not skipped: next to 70cm it turns the answer into ALL.
    EXPECT_EQ(suggest(on({{"70cm", "CW"}, {"nowhere", "CW"}})).category_band, "ALL");
    // RTTY is a mode group of its own, so it mixes with FT8, while FT8 and PSK below share DIGI.
    EXPECT_EQ(suggest(on({{"20m", "FT8"}, {"20m", "RTTY"}})).category_mode, "MIXED");
    EXPECT_EQ(suggest(on({{"20m", "USB"}, {"20m", "LSB"}, {"20m", "SSB"}})).category_mode, "SSB");
    EXPECT_EQ(suggest(on({{"20m", "FT8"}, {"20m", "PSK"}})).category_mode, "DIGI");
    EXPECT_EQ(suggest(on({{"20m", "FM"}})).category_mode, "FM");
    EXPECT_EQ(suggest({}).category_mode, "");

    // The highest readable power decides: up to 5 is QRP, up to 100 is LOW, above that HIGH. A
    // comma works as the decimal sign, so "5,5" is 5.5 and LOW. Zero, negative, non-finite and
    // non-numeric values, including "5 W", are ignored.
    const std::vector<std::pair<std::vector<std::string>, std::string>> powers{
        {{"5"}, "QRP"},
        {{"5,5"}, "LOW"},
        {{"100"}, "LOW"},
        {{"100.1"}, "HIGH"},
        {{"5", "4,5"}, "QRP"},
        {{"5", "100.5"}, "HIGH"},
        {{"0", "-5", "abc"}, ""},
        {{" 50 ", "+7"}, "LOW"},
        {{"1e3"}, "HIGH"},
        {{"inf"}, ""},
        {{"nan"}, ""},
        {{"5 W"}, ""},
        {{}, ""},
    };
    for (const auto& [values, category] : powers) {
        std::vector<Qso> contacts = on({{"20m", "CW"}});
        for (const std::string& v : values) {
            // The first contact keeps no TX_PWR, so each row also checks that a contact without
            // power does not change the result.
            Qso q = contacts.front();
            q.fields["TX_PWR"] = v;
            contacts.push_back(q);
        }
        EXPECT_EQ(suggest(contacts).category_power, category) << (values.empty() ? "none" : values.front());
    }

    std::vector<Qso> ops = on({{"20m", "CW"}, {"20m", "CW"}});
    EXPECT_EQ(suggest(ops).category_operator, "SINGLE-OP");
    // The first contact still counts as SP5ABC through its station callsign, so one filled
    // operator makes two names.
    ops[1].operator_ = "sp5op";
    EXPECT_EQ(suggest(ops).category_operator, "MULTI-OP");
    EXPECT_EQ(suggest({}).category_operator, "");

    // Entities 291, 6, 110 and 1 give a blank location although the country is known; Q1ABC is
    // blank because no country is found.
    const std::vector<std::pair<std::string, std::string>> locations{{"SP5ABC", "DX"}, {"K1AB", ""},  {"KL7AB", ""},
                                                                     {"KH6AB", ""},    {"VE3AB", ""}, {"Q1ABC", ""}};
    for (const auto& [station, location] : locations) {
        std::vector<Qso> contacts = on({{"20m", "CW"}});
        contacts[0].station_callsign = station;
        EXPECT_EQ(suggest(contacts).location, location) << station;
        // Without a country lookup even SP5ABC gets no DX.
        EXPECT_EQ(suggest_cabrillo_header(contacts, {}).location, "") << station;
    }
}

TEST(ContestSessions, ReplyJson) {
    const std::vector<Qso> contacts{contest_contact("test", "2024-03-02T12:00:00Z")};
    const auto sessions = handle_contest_sessions(contacts, kCountries);
    // Compares the exact text: keys are in alphabetical order, the contacts are left out and an
    // unknown power is written as an empty string.
    EXPECT_EQ(json::write_compact(json::to_value(sessions)),
              R"([{"contest":"TEST","count":1,"end":"2024-03-02T12:00:00Z","start":"2024-03-02T12:00:00Z",)"
              R"("station":"SP5ABC","suggested":{"category_band":"20M","category_mode":"CW",)"
              R"("category_operator":"SINGLE-OP","category_power":"","location":"DX"}}])");
}

TEST(ContestSessions, TheSessionOfACabrilloRequest) {
    std::vector<Qso> current{
        contest_contact("TEST", "2024-03-02T12:05:00Z"), contest_contact("OTHER", "2024-03-02T12:01:00Z"),
        contest_contact("test", "2024-03-02T12:00:00Z"), contest_contact("TEST", "2024-03-05T12:00:00Z")};
    // Marks the 12:05 contact, so that it can be recognised after sorting moves it behind the
    // 12:00 one.
    current[0].call = "DL2AB";
    const std::vector<Qso> contacts = handle_cabrillo(current, " Test ", "2024-03-02T12:00:00Z");
    ASSERT_EQ(contacts.size(), 2u);
    EXPECT_EQ(contacts[0].start_utc, "2024-03-02T12:00:00Z");
    EXPECT_EQ(contacts[1].call, "DL2AB");
    // 12:05 belongs to the session but does not start it, so nothing is found. The next check
    // drops the final Z and also finds nothing.
    EXPECT_TRUE(handle_cabrillo(current, "TEST", "2024-03-02T12:05:00Z").empty());
    EXPECT_TRUE(handle_cabrillo(current, "TEST", "2024-03-02T12:00:00").empty());
    EXPECT_EQ(qso_contest_id(current[2]), "TEST");
    EXPECT_EQ(qso_contest_id(Qso{}), std::nullopt);
}

}  // namespace
}  // namespace korvale::cabrillo
