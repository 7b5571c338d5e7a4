// The update requests over a founded logbook: where the state comes from,
// what is asked, and that a failed check leaves the state file alone.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "composition/support/session_fixture.hpp"
#include "handlers/logbooks/update_check.hpp"
#include "store/meta_keys.hpp"
#include "store/rows.hpp"
#include "support/error_of.hpp"

namespace korvale::handlers {
namespace {

namespace fs = std::filesystem;
using testing_support::error_of;

// Runs the update handlers with a getter that makes no connection: it records the URL it is given,
// then returns a fixed answer or, for "fail", throws. Tests seed the state file or the logbook's
// own record, call a handler and compare the recorded URLs and the exact text of the file. The
// clock stands at 2026-12-17, so checked_on in the seeded state decides whether an unforced check
// is due. asked_ is not cleared within a test, so its size counts the requests made so far.
class UpdateRequests : public testing::SessionTest {
public:
    fs::path state_path() { return session().data_folder() / "update-check.json"; }
    std::string state_text() {
        std::ifstream in(state_path(), std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    // The temporary stream closes at the end of the statement, so the text is in the file before a
    // handler reads it.
    void put_state(const std::string& text) { std::ofstream(state_path(), std::ios::binary) << text; }
    update::Getter server(std::string answer) {
        // The getter keeps its own copy of the answer but refers to the fixture through this, so
        // it must not outlive it. The URL is recorded before the throw, so a failed request counts
        // as asked too.
        return [this, answer = std::move(answer)](const std::string& url) {
            asked_.push_back(url);
            if (answer == "fail") throw Error("the service answered 500 Internal Server Error");
            return answer;
        };
    }
    update::UpdateStatus check(bool now, const std::string& answer) {
        return handle_check_update(session(), now, server(answer), clock_);
    }

protected:
    FixedClock clock_{parse_rfc3339("2026-12-17T10:00:00Z")->utc};
    std::vector<std::string> asked_;
};

TEST_F(UpdateRequests, AStateFileFromEarlierIsReadAndANewerVersionAnnounced) {
    // checked_on is the day before the clock, so the check is due; announced is already true, so
    // the query carries no first=1.
    put_state(R"({"enabled":true,"checked_on":"2026-12-16","announced":true,"latest":"0.48.1","url":null})");
    const update::UpdateStatus status = check(false, R"({"version":"0.49.0","url":"https://korvale.org/"})");
    ASSERT_EQ(asked_.size(), 1u);
    EXPECT_TRUE(asked_[0].ends_with("/v1/latest?v=0.48.1&os=linux")) << asked_[0];
    EXPECT_TRUE(status.newer);
    EXPECT_EQ(status.latest, "0.49.0");
    EXPECT_EQ(
        state_text(),
        R"({"enabled":true,"checked_on":"2026-12-17","announced":true,"latest":"0.49.0","url":"https://korvale.org/"})");

    // Checked today already: nothing is asked.
    check(false, "fail");
    // A swallowed failure would still show here as a second URL.
    EXPECT_EQ(asked_.size(), 1u);
}

TEST_F(UpdateRequests, WithoutAFileTheLogbooksOlderRecordServesAndIsSavedToTheFile) {
    {
        store::Store s = open();
        store::put_meta_json(s.connection, store::meta_key::update_check,
                             R"({"enabled":false,"checked_on":"2026-01-01","announced":true})");
    }
    const update::UpdateStatus status = check(false, "fail");
    // The older record has enabled false, so no request is made, yet the state is written to the
    // file with latest and url added as null.
    EXPECT_TRUE(asked_.empty());
    EXPECT_FALSE(status.enabled);
    EXPECT_EQ(state_text(), R"({"enabled":false,"checked_on":"2026-01-01","announced":true,"latest":null,"url":null})");
}

TEST_F(UpdateRequests, AFailedCheckLeavesTheFileByteForByte) {
    // Written by hand, with spaces the program never writes.
    const std::string earlier = "{ \"enabled\": true, \"checked_on\": \"2026-12-01\", \"latest\": \"0.49.0\" }\n";
    // A getter that throws, text that is not JSON, JSON that is not an object, and a version that
    // is not a string.
    for (const std::string answer : {"fail", "<html>", "[]", R"({"version":1})"}) {
        put_state(earlier);
        const update::UpdateStatus status = check(false, answer);
        EXPECT_EQ(status.latest, "0.49.0") << answer;
        // Saving the same values again would show: the spaces and the newline would go, and
        // announced and url would appear.
        EXPECT_EQ(state_text(), earlier) << answer;
        EXPECT_NE(error_of([&] { check(true, answer); }), "no error") << answer;
        EXPECT_EQ(state_text(), earlier) << answer;
    }
    EXPECT_EQ(error_of([&] { check(true, "<html>"); }), "update answer");

    // An unknown member makes the whole state unreadable. Unlike a failed request, this is raised
    // even by an unforced check, and the switch refuses to overwrite the file.
    put_state(R"({"enabled":true,"colour":"red"})");
    EXPECT_EQ(error_of([&] { check(false, "{}"); }), "update state");
    EXPECT_EQ(error_of([&] { handle_set_update_check(session(), false); }), "update state");
    EXPECT_EQ(state_text(), R"({"enabled":true,"colour":"red"})");
}

TEST_F(UpdateRequests, SwitchingTheCheckOffSavesItAndStopsTheDailyCheck) {
    const update::UpdateStatus status = handle_set_update_check(session(), false);
    EXPECT_FALSE(status.enabled);
    EXPECT_EQ(status.current, "0.48.1");
    EXPECT_EQ(state_text(), R"({"enabled":false,"checked_on":"","announced":false,"latest":null,"url":null})");
    check(false, "{}");
    EXPECT_TRUE(asked_.empty());
    // A forced check asks although the check is off, and leaves it off. announced was saved as
    // false above, hence first=1; a version equal to the current one is stored as latest as well.
    check(true, R"({"version":"0.48.1"})");
    ASSERT_EQ(asked_.size(), 1u);
    EXPECT_TRUE(asked_[0].ends_with("&first=1"));
    EXPECT_EQ(state_text(),
              R"({"enabled":false,"checked_on":"2026-12-17","announced":true,"latest":"0.48.1","url":null})");
}

}  // namespace
}  // namespace korvale::handlers
