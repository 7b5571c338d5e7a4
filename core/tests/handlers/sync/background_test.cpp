// The background thread's turn: the delay it answers from the stored sync
// preferences, when it syncs, and what it leaves alone in a logbook that has
// no database or has not joined.
#include "handlers/sync/background.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/error.hpp"
#include "composition/support/session_fixture.hpp"
#include "store/meta_keys.hpp"
#include "store/rows.hpp"
#include "support/error_of.hpp"

namespace korvale::handlers {
namespace {

using testing_support::error_of;

class BackgroundStep : public testing::SessionTest {
protected:
    // The delay the step answers and whether it ran a sync.
    std::pair<std::chrono::seconds, int> step(session::Session& s) {
        int syncs = 0;
        const auto delay = logbook_background_step(s, [&](session::Session&) { ++syncs; });
        return {delay, syncs};
    }
};

TEST_F(BackgroundStep, TheStoredPreferencesGiveTheDelayAndWhetherToSync) {
    using std::chrono::seconds;
    struct Case {
        std::optional<std::string> stored;
        seconds delay;
        int syncs;
    };
    const Case cases[] = {
        {std::nullopt, seconds(300), 1},
        {R"({"retry_seconds":5,"version":1})", seconds(60), 1},
        {R"({"retry_seconds":86400,"version":1})", seconds(3600), 1},
        {R"({"retry_seconds":600,"version":1})", seconds(600), 1},
        {R"({"enabled":false,"retry_seconds":600,"version":1})", seconds(600), 0},
        {R"({"lan":false,"internet":false,"retry_seconds":30,"version":1})", seconds(60), 0},
        // An old record still syncs over the local network.
        {R"({"lan":false,"internet":false,"version":0})", seconds(300), 1},
        // The Internet route cannot start here; the sync still runs.
        {R"({"lan":false,"internet":true,"retry_seconds":120,"version":1})", seconds(120), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.value_or("absent"));
        {
            store::Store s = open();
            store::delete_meta(s.connection, store::meta_key::sync_preferences);
            if (c.stored) store::put_meta_json(s.connection, store::meta_key::sync_preferences, *c.stored);
        }
        EXPECT_EQ(step(session()), std::make_pair(c.delay, c.syncs));
    }
}

TEST_F(BackgroundStep, ALogbookWithoutDatabaseOrCollectionWaitsFiveMinutes) {
    composition::HandledSession empty(dir_.path() / "nothing-here", identities_.store);
    EXPECT_EQ(step(empty), std::make_pair(std::chrono::seconds(300), 0));
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "nothing-here"));

    logbooks::init_store(dir_.path() / "unjoined", "rig", false, identities_.store);
    composition::HandledSession unjoined(dir_.path() / "unjoined", identities_.store);
    EXPECT_EQ(step(unjoined), std::make_pair(std::chrono::seconds(300), 0));
}

TEST_F(BackgroundStep, AFailedSyncIsTheStepsFailure) {
    EXPECT_EQ(
        error_of([&] { logbook_background_step(session(), [](session::Session&) { throw Error("sync failed"); }); }),
        "sync failed");
    // Through the session the registry drives, without a sync runner.
    EXPECT_EQ(session().logbook_background_step(), std::chrono::seconds(300));
}

}  // namespace
}  // namespace korvale::handlers
