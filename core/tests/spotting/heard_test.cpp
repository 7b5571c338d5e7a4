/*
 * Checks heard_spots against answers held in memory: which paths it asks for and in what order,
 * how the spots of two lists merge, and what a failed source leaves behind. Services takes the
 * place of the HTTP client, so each failure, the timeout included, comes at once. The clock is
 * fixed, so the time in the result can be compared exactly.
 */
#include "spotting/heard.hpp"

#include "base/messages.hpp"

#include <map>

#include <gtest/gtest.h>

#include "fixtures.hpp"

namespace korvale::spotting {
namespace {

constexpr std::int64_t T = kFixtureNow;


// Answers by path; records the paths asked for in order.
struct Services {
    struct Answer {
        int status = 200;
        std::string body;
        std::optional<http::Failure> failure;
    };
    std::map<std::string, Answer> by_path;
    std::vector<std::string> asked;

    // The client keeps a pointer to this object, so Services has to outlive it.
    http::Client client() {
        return {[this](const http::Request& r, http::Sink& sink) -> std::expected<http::Outcome, http::Failure> {
            // Cuts scheme and host away: the search starts past the two slashes after the scheme,
            // so the next slash found opens the path, as in /spot/activator.
            const std::string path = r.url.substr(r.url.find('/', r.url.find("//") + 2));
            asked.push_back(path);
            // A path the test did not set up throws here, after it has been recorded.
            const Answer& a = by_path.at(path);
            if (a.failure) return std::unexpected(*a.failure);
            http::Outcome out;
            out.head.status = a.status;
            // The body goes over in one piece. If the sink refuses it, that is reported as
            // stopped_by_sink and not as a failure of the client.
            if (sink.on_head(out.head) && !a.body.empty()) out.stopped_by_sink = !sink.on_piece(a.body);
            return out;
        }};
    }
};

const std::string kPota = "/spot/activator";
const std::string kWwff = "/static/spots.json";

TEST(Heard, BothListsReadAndMerged) {
    Services s;
    s.by_path[kPota] = {200, spot_fixture("pota_activator.json"), {}};
    s.by_path[kWwff] = {200, spot_fixture("wwff_spots.json"), {}};
    // The half second is dropped: list.at counts whole seconds.
    const FixedClock clock({T, 500'000'000});
    const SpotList list = heard_spots(s.client(), {SpotProgram::wwff, SpotProgram::pota}, clock);
    // Sources are asked in the order given, here WWFF first.
    EXPECT_EQ(s.asked, (std::vector<std::string>{kWwff, kPota}));
    EXPECT_TRUE(list.failed.empty());
    EXPECT_EQ(list.at, T);
    std::vector<std::string> calls;
    for (const auto& r : list.spots) calls.push_back(r.call);
    EXPECT_EQ(calls, (std::vector<std::string>{"EA1FUT", "SP9ABC", "ON4RBN", "SP9XYZ", "SP2FRC", "SP4EDG"}));
    // The park and the area of one activation on one row, the park first.
    const SpotRow& both = list.spots[3];
    EXPECT_EQ(both.frequency_hz, 14'062'500u);
    EXPECT_EQ(both.place, "PL-MA");
    EXPECT_EQ(both.comment, "tnx 599");
    ASSERT_EQ(both.references.size(), 2u);
    EXPECT_EQ(both.references[0].code, "SP-0123");
    EXPECT_EQ(both.references[1].code, "SPFF-0001");
}

TEST(Heard, AFailedSourceIsListedAndTheOtherStillArrives) {
    set_message_language(1);
    http::Failure timeout{http::Stage::exchanging, true, "Timeout was reached"};
    struct Case {
        const char* what;
        Services::Answer wwff;
        std::string error;
    };
    // A body that cannot be read gives just the source's name as its error. The body of 2 MiB and
    // one byte is the smallest over the limit.
    const Case cases[] = {
        {"server error", {500, "oops", {}}, "the service answered 500 Internal Server Error"},
        {"HTML error page", {200, "<html><h1>Maintenance</h1></html>", {}}, "WWFF"},
        {"truncated JSON", {200, R"([{"activator":"SP9XYZ","frequency_khz":)", {}}, "WWFF"},
        {"no answer in time", {200, "", timeout}, "the service did not answer in time"},
        {"too large", {200, std::string(2 * 1024 * 1024 + 1, ' '), {}}, "the service response exceeds 2 MiB"},
    };
    for (const auto& c : cases) {
        Services s;
        s.by_path[kPota] = {200, spot_fixture("pota_activator.json"), {}};
        s.by_path[kWwff] = c.wwff;
        const SpotList list = heard_spots(s.client(), {SpotProgram::wwff, SpotProgram::pota}, FixedClock({T, 0}));
        ASSERT_EQ(list.failed.size(), 1u) << c.what;
        EXPECT_EQ(list.failed[0].source, "WWFF") << c.what;
        EXPECT_EQ(list.failed[0].error, c.error) << c.what;
        EXPECT_EQ(list.spots.size(), 4u) << c.what;
    }
}

TEST(Heard, NoSourcesAsksNothingAndARepeatFoldsTogether) {
    Services s;
    s.by_path[kPota] = {200, spot_fixture("pota_activator.json"), {}};
    const SpotList none = heard_spots(s.client(), {}, FixedClock({T, 0}));
    EXPECT_TRUE(s.asked.empty());
    EXPECT_EQ(spot_list_json(none), R"({"spots":[],"failed":[],"at":1777636800})");

    const SpotList twice = heard_spots(s.client(), {SpotProgram::pota, SpotProgram::pota}, FixedClock({T, 0}));
    // A source named twice is asked twice, but its spots are folded, so the list equals that of a
    // single request.
    EXPECT_EQ(s.asked.size(), 2u);
    EXPECT_EQ(twice.spots, heard_spots(s.client(), {SpotProgram::pota}, FixedClock({T, 0})).spots);
    // A clock before the epoch answers 0.
    EXPECT_EQ(heard_spots(s.client(), {}, FixedClock({-5, 0})).at, 0);
}

}  // namespace
}  // namespace korvale::spotting
