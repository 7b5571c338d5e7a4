// init, rename_logbook and rename_device through the request entry: what
// they leave in the store and that they notify. Their reply is the snapshot,
// pinned with the snapshot.
#include <gtest/gtest.h>

#include "dispatch/arms.hpp"
#include "dispatch/dispatch.hpp"
#include "dispatch/support.hpp"
#include "handlers/lifecycle.hpp"
#include "store/settings.hpp"
#include "store/support/errors.hpp"

namespace korvale::dispatch {
namespace {

using store::testing::error_of;

// Runs the request for its effect; a reply the snapshot cannot build yet
// is not this test's concern.
void run(handlers::Session& session, requests::Request request) {
    try {
        run_request(session, std::move(request));
    } catch (const Error& e) {
        if (e.message() != unbuilt_kind_error("snapshot").message()) throw;
    }
}

class LifecycleArms : public testing::SessionTest {};

TEST_F(LifecycleArms, InitCreatesTheLogbookAndNotifies) {
    store::testing::TempFolder dir;
    handlers::Session fresh(dir.path() / "new", identities_.store);
    int changes = 0;
    fresh.install_change_callback([&] { ++changes; });
    run(fresh, requests::Init{" laptop ", false, "Portable", true});
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(handlers::read_logbook_name(fresh), "Portable");
    store::Store s = handlers::open_joined_store(fresh);
    EXPECT_EQ(store::load_identity(s.connection).device.name, "laptop");
    EXPECT_TRUE(store::is_listener_logbook(s.connection));

    // A second init is refused and still notifies.
    EXPECT_NE(error_of([&] { run(fresh, requests::Init{"again", false, std::nullopt, false}); }), "no error");
    EXPECT_EQ(changes, 2);
}

TEST_F(LifecycleArms, RenamesWriteTheirSettings) {
    run(session(), requests::RenameLogbook{"  Contest log "});
    run(session(), requests::RenameDevice{" portable "});
    EXPECT_EQ(changes(), 2);
    store::Store s = open();
    EXPECT_EQ(store::logbook_display_name(s.connection), "Contest log");
    EXPECT_EQ(store::device_names(s.connection).at(store::load_identity(s.connection).device.id), "portable");
    EXPECT_EQ(error_of([&] { run(session(), requests::RenameLogbook{" "}); }), "enter a log name");
}

TEST_F(LifecycleArms, RenamesBeforeInitAskForIt) {
    store::testing::TempFolder dir;
    handlers::Session fresh(dir.path() / "new", identities_.store);
    EXPECT_EQ(error_of([&] { run(fresh, requests::RenameLogbook{"Log"}); }), "device not initialized; run init");
    EXPECT_EQ(error_of([&] { run(fresh, requests::RenameDevice{"PC"}); }), "device not initialized; run init");
}

}  // namespace
}  // namespace korvale::dispatch
