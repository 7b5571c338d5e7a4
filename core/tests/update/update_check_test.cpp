/*
 * Checks the update check from its stored state to the request it sends. The JSON and version
 * tests work on values alone, the state file tests use a real folder made for each test, and the
 * run tests pass check_update a getter that answers from memory. State is the thread through them:
 * it is read from text, written to disk, changed by a successful check and turned into the status
 * shown to the user. Dates are passed in as text, so the once-a-day rule is tested without a
 * clock.
 */
#include "update/update_check.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "support/error_of.hpp"

namespace korvale::update {
namespace {

namespace fs = std::filesystem;
using testing_support::error_of;
using testing_support::full_error_of;
using testing_support::read_error_of;

// Reads in binary so that the comparison is byte for byte. A file that cannot be opened gives an
// empty string, not an error.
std::string contents_of(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Replaces what the file held. The stream is a temporary, so it is flushed and closed before the
// next statement reads the file.
void put(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

TEST(UpdateCheckJson, StateAnswerAndStatus) {
    // Members that are absent keep their defaults, so an empty object equals a fresh State.
    const State fresh = json::from_text<State>("{}");
    EXPECT_EQ(fresh, State{});
    EXPECT_EQ(json::to_compact(fresh),
              R"({"enabled":true,"checked_on":"","announced":false,"latest":null,"url":null})");
    // null is accepted for the optional members, latest and url, but not for checked_on, which is
    // a plain string.
    EXPECT_EQ(json::from_text<State>(R"({"latest":null})").latest, std::nullopt);
    // State refuses a member it does not know, whereas Answer below skips it, nested values
    // included, so a service may add fields to its answer.
    EXPECT_EQ(read_error_of([&] { json::from_text<State>(R"({"enabled":true,"x":1})"); }),
              "unknown field `x`, expected one of `enabled`, `checked_on`, `announced`, `latest`, `url`");
    EXPECT_EQ(read_error_of([&] { json::from_text<State>(R"({"checked_on":null})"); }),
              "invalid type: null, expected a string");

    EXPECT_EQ(json::from_text<Answer>(R"({"notes":[1,{"a":null}],"version":"0.49.0","extra":true})"),
              (Answer{"0.49.0", std::nullopt}));
    EXPECT_EQ(json::from_text<Answer>("{}"), Answer{});
    // A repeated member is an error even when its first value was null, so the check cannot rest
    // on whether the member already has a value.
    EXPECT_EQ(read_error_of([&] { json::from_text<Answer>(R"({"url":null,"url":"x"})"); }), "duplicate field `url`");

    // newer is worked out, not stored: 0.49.0 is above the current 0.48.1. With no latest version
    // it is false.
    State s;
    s.latest = "0.49.0";
    s.url = "https://example.invalid/korvale";
    EXPECT_EQ(
        json::to_compact(json::to_value(update_status(s))),
        R"({"current":"0.48.1","enabled":true,"latest":"0.49.0","newer":true,"url":"https://example.invalid/korvale"})");
    EXPECT_EQ(json::to_compact(json::to_value(update_status(State{}))),
              R"({"current":"0.48.1","enabled":true,"latest":null,"newer":false,"url":null})");
}

TEST(UpdateCheck, NewerVersions) {
    const std::pair<const char*, bool> cases[] = {
        {"0.49.0", true},         {"1.0.0", true},       {"0.48.1", false},  {"0.9.9", false},
        {"1.0", false},           {"0.49.0-rc1", false}, {" 0.48.2 ", true}, {"0.48.1.7", false},
        {"0.48.2.x", true},       {"+0.+49.+0", true},   {"0..49", false},   {"4294967296.0.0", false},
        {"4294967295.0.0", true}, {"", false},           {"v0.49.0", false},
    };
    for (const auto& [latest, newer] : cases) EXPECT_EQ(is_newer_version(latest, kCurrentVersion), newer) << latest;
}

// A data folder of its own per test, removed afterwards.
class UpdateStateFile : public testing::Test {
protected:
    void SetUp() override { fs::create_directories(folder); }
    void TearDown() override { fs::remove_all(folder); }
    // The process id and the test's name keep tests running side by side out of each other's
    // folders. The name is taken while the fixture is built, when the current test is already
    // known.
    const fs::path folder =
        fs::path(testing::TempDir()) / ("korvale-update-" + std::to_string(::getpid()) + "-" +
                                        testing::UnitTest::GetInstance()->current_test_info()->name());
    // Built from folder, so it has to be declared after it: members are initialised in the order
    // of declaration.
    const fs::path file = folder / kStateFile;
};

TEST_F(UpdateStateFile, MissingFileIsNoneAndNothingIsCreated) {
    EXPECT_EQ(read_update_state(file), std::nullopt);
    // A missing parent folder counts as no state too, just like a missing file.
    EXPECT_EQ(read_update_state(folder / "not-yet" / "update-check.json"), std::nullopt);
    // Reading creates neither the state file nor the "not-yet" folder.
    EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(UpdateStateFile, RoundTripWritesCompactTextAndReplacesTheOldFile) {
    State s;
    s.enabled = false;
    s.checked_on = "2026-12-15";
    s.announced = true;
    s.latest = "0.49.0";
    // Holds a quotation mark, which is written escaped, and a letter outside ASCII, which is
    // written as it is in UTF-8.
    s.url = "https://example.invalid/\"ż\"";
    write_update_state(file, s);
    EXPECT_EQ(contents_of(file), R"({"enabled":false,"checked_on":"2026-12-15","announced":true,"latest":"0.49.0",)"
                                 R"("url":"https://example.invalid/\"ż\""})");
    EXPECT_EQ(read_update_state(file), s);

    // A .new left by a crash is truncated and consumed, not appended to.
    put(folder / "update-check.json.new", std::string(500, 'x'));
    // The default state takes 75 bytes, far fewer than the 500 left in the .new file, so a
    // leftover tail would show in the comparison below.
    write_update_state(file, State{});
    EXPECT_EQ(contents_of(file), R"({"enabled":true,"checked_on":"","announced":false,"latest":null,"url":null})");
    EXPECT_EQ(read_update_state(file), State{});
    EXPECT_FALSE(fs::exists(folder / "update-check.json.new"));
    // One entry in the folder: the state file, with nothing temporary beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST_F(UpdateStateFile, WritingCreatesTheMissingFolders) {
    // Two levels are missing, so creating only the direct parent would not be enough.
    const fs::path nested = folder / "a" / "b" / "update-check.json";
    write_update_state(nested, State{});
    EXPECT_EQ(read_update_state(nested), State{});
}

TEST_F(UpdateStateFile, ContentThatDoesNotReadFailsAsUpdateState) {
    // Columns count bytes from 1 and give the last byte read when the fault was found. In the
    // unknown field case, column 19 is the closing quote of "x": the brace is 1, "enabled" 2 to
    // 10, the colon 11, true 12 to 15, the comma 16 and "x" 17 to 19. Empty input has read
    // nothing, hence column 0.
    const std::pair<std::string, std::string> cases[] = {
        {"", "update state: EOF while parsing a value at line 1 column 0"},
        {"{}x", "update state: trailing characters at line 1 column 3"},
        {R"({"enabled":true,"x":1})",
         "update state: unknown field `x`, expected one of `enabled`, `checked_on`, `announced`, `latest`, `url` "
         "at line 1 column 19"},
        {R"({"announced":true,"announced":true})", "update state: duplicate field `announced` at line 1 column 29"},
        {R"({"enabled":null})", "update state: invalid type: null, expected a boolean at line 1 column 15"},
        {"{\"url\":\"\xff\"}", "update state: invalid unicode code point at line 1 column 10"},
    };
    for (const auto& [bytes, text] : cases) {
        put(file, bytes);
        // full_error_of gives the context together with its cause, error_of only the outer "update
        // state".
        EXPECT_EQ(full_error_of([&] { read_update_state(file); }), text) << bytes;
        EXPECT_EQ(error_of([&] { read_update_state(file); }), "update state") << bytes;
        EXPECT_EQ(contents_of(file), bytes) << "the file is left for repair";
    }
    // Every member may be absent, and whitespace around the object is fine.
    put(file, " {\"latest\":\"1.0.0\"}\n");
    State latest;
    latest.latest = "1.0.0";
    EXPECT_EQ(read_update_state(file), latest);
}

TEST_F(UpdateStateFile, FileThatCannotBeReadGivesTheFileSystemError) {
    // A folder under the state file's name can be opened but not read, so the message says "cannot
    // read", not "cannot open" as in the case below.
    fs::create_directory(file);
    EXPECT_EQ(error_of([&] { read_update_state(file); }), "cannot read " + file.string() + ": Is a directory");

    // A data folder that is a file: no state file can be there, but that is
    // a fault, not a fresh installation.
    const fs::path plain = folder / "plain";
    put(plain, "");
    EXPECT_EQ(error_of([&] { read_update_state(plain / "update-check.json"); }),
              "cannot open " + (plain / "update-check.json").string() + ": Not a directory");
}

TEST_F(UpdateStateFile, FailedWriteLeavesTheTargetAsItWas) {
    State saved;
    saved.checked_on = "2026-12-14";
    write_update_state(file, saved);
    // The temporary name taken by a folder: the old state stays whole.
    fs::create_directory(folder / "update-check.json.new");
    // The new state goes to the temporary name first, so a failure there comes before the target
    // is touched.
    EXPECT_EQ(error_of([&] { write_update_state(file, State{}); }),
              "cannot create " + (folder / "update-check.json.new").string() + ": Is a directory");
    EXPECT_EQ(read_update_state(file), saved);

    const fs::path plain = folder / "plain";
    put(plain, "p");
    // The parent is a plain file, so no folder can be made in its place; its one byte has to
    // survive the attempt.
    EXPECT_EQ(error_of([&] { write_update_state(plain / "update-check.json", State{}); }),
              "cannot create " + (plain / "update-check.json.new").string() + ": Not a directory");
    EXPECT_EQ(contents_of(plain), "p");
}

// A getter that answers from a list and keeps the addresses it was asked.
struct FakeServer {
    std::vector<std::string> asked;
    std::string answer = R"({"version":"0.50.0","url":null,"notes":[1]})";
    bool fails = false;
    // The getter points back to this object, which must outlive it. Later changes to answer and
    // fails reach getters already handed out. The address is kept before the failure is thrown, so
    // failed requests are counted too.
    Getter getter() {
        return [this](const std::string& url) {
            asked.push_back(url);
            if (fails) throw Error("the service answered 500 Internal Server Error");
            return answer;
        };
    }
};

TEST(UpdateCheckRun, FirstCheckAnnouncesThenOncePerDay) {
    FakeServer server;
    State state;
    UpdateStatus status = check_update(state, server.getter(), "2026-12-17", false);
    ASSERT_EQ(server.asked.size(), 1u);
    // Only the end of the address is compared, which leaves the host open. first=1 is sent while
    // announced is still false.
    EXPECT_TRUE(server.asked[0].ends_with("/v1/latest?v=0.48.1&os=linux&first=1")) << server.asked[0];
    // A successful check fills in the date, sets announced and takes over the version from the
    // answer.
    EXPECT_EQ(state, (State{true, "2026-12-17", true, "0.50.0", std::nullopt}));
    EXPECT_TRUE(status.newer);
    EXPECT_EQ(status.latest, "0.50.0");

    // The same day asks nothing; a forced check does, without first=1.
    check_update(state, server.getter(), "2026-12-17", false);
    EXPECT_EQ(server.asked.size(), 1u);
    check_update(state, server.getter(), "2026-12-17", true);
    ASSERT_EQ(server.asked.size(), 2u);
    EXPECT_TRUE(server.asked[1].ends_with("/v1/latest?v=0.48.1&os=linux")) << server.asked[1];

    // Switched off: only a forced check asks.
    state.enabled = false;
    // The date has moved on a day, so it is the switch that holds the request back, not the daily
    // limit.
    check_update(state, server.getter(), "2026-12-18", false);
    EXPECT_EQ(server.asked.size(), 2u);

    server.answer = "{}";
    status = check_update(state, server.getter(), "2026-12-18", true);
    // An answer without a version clears the 0.50.0 kept before, and the date still moves on. A
    // forced check does not switch the daily one back on.
    EXPECT_EQ(state, (State{false, "2026-12-18", true, std::nullopt, std::nullopt}));
    EXPECT_FALSE(status.newer);
}

TEST(UpdateCheckRun, FailureLeavesTheStateAndIsReportedOnlyWhenForced) {
    // Last checked on an earlier day, so the unforced check on 2026-12-17 is due and really asks.
    const State before{true, "2026-12-01", true, "0.49.0", "https://korvale.org/download"};
    const std::vector<std::pair<std::string, std::string>> answers{
        {"", "update answer"},
        {"[]", "update answer"},
        {"<html>", "update answer"},
        {R"({"version":7})", "update answer"},
    };
    for (const auto& [body, message] : answers) {
        FakeServer server;
        server.answer = body;
        State state = before;
        // An unforced check swallows the failure and returns the status of the state it was given.
        EXPECT_EQ(check_update(state, server.getter(), "2026-12-17", false), update_status(before)) << body;
        EXPECT_EQ(state, before);
        EXPECT_EQ(error_of([&] { check_update(state, server.getter(), "2026-12-17", true); }), message) << body;
        EXPECT_EQ(state, before);
        // Both calls reached the server, so the failed answer did not count as the day's check.
        EXPECT_EQ(server.asked.size(), 2u);
    }
    FakeServer down;
    down.fails = true;
    State state = before;
    // An error from the getter passes through with its own text; "update answer" is the context
    // for a body that cannot be read.
    EXPECT_EQ(error_of([&] { check_update(state, down.getter(), "2026-12-17", true); }),
              "the service answered 500 Internal Server Error");
    EXPECT_NO_THROW(check_update(state, down.getter(), "2026-12-17", false));
    EXPECT_EQ(state, before);
}

}  // namespace
}  // namespace korvale::update
