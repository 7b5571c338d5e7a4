// init, rename_logbook and rename_device through the request entry: what
// they leave in the store, that they notify, and that the snapshot they
// answer with shows their change.
#include <gtest/gtest.h>

#include "composition/session_services.hpp"
#include "dispatch/dispatch.hpp"
#include "dispatch/support.hpp"
#include "handlers/logbooks/lifecycle.hpp"
#include "store/settings.hpp"
#include "store/support/errors.hpp"

namespace korvale::dispatch {
namespace {

using store::testing::error_of;

// The reply's member `key`.
json::Value run(session::Session& session, requests::Request request, std::string_view key = "logbook") {
    // Moves the request into the entry and picks one member of the reply. When the member is
    // absent the result is the text "<missing>", so the caller's comparison fails with a readable
    // value instead of reading through a null pointer.
    const json::Value reply = run_request(session, std::move(request));
    const json::Value* member = reply.find(key);
    return member ? *member : json::Value("<missing>");
}

class LifecycleArms : public testing::SessionTest {};

TEST_F(LifecycleArms, InitCreatesTheLogbookAndNotifies) {
    store::testing::TempFolder dir;
    // The folder "new" has no logbook yet, so Init starts from nothing here; only the identity
    // store is shared with the fixture.
    composition::HandledSession fresh(dir.path() / "new", identities_.store);
    int changes = 0;
    fresh.install_change_callback([&] { ++changes; });
    // The blanks around the device name go before it is stored, as the check for "laptop" below
    // shows. The third value becomes the logbook's name and the last one makes it a listener
    // logbook.
    EXPECT_EQ(run(fresh, requests::Init{" laptop ", false, "Portable", true}), json::Value("Portable"));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(handlers::read_logbook_name(fresh), "Portable");
    store::Store s = session::open_joined_store(fresh);
    EXPECT_EQ(store::load_identity(s.connection).device.name, "laptop");
    EXPECT_TRUE(store::is_listener_logbook(s.connection));

    // A second init is refused and still notifies.
    EXPECT_NE(error_of([&] { run(fresh, requests::Init{"again", false, std::nullopt, false}); }), "no error");
    EXPECT_EQ(changes, 2);
}

TEST_F(LifecycleArms, RenamesWriteTheirSettings) {
    EXPECT_EQ(run(session(), requests::RenameLogbook{"  Contest log "}), json::Value("Contest log"));
    // This reply is read at "device" and is an object with the new name in it, unlike the plain
    // text under "logbook".
    const json::Value device = run(session(), requests::RenameDevice{" portable "}, "device");
    ASSERT_TRUE(device.is_object());
    EXPECT_EQ(*device.find("name"), json::Value("portable"));
    // One notification for each rename. The count is read before the blank rename at the end, so
    // that refusal has no part in it.
    EXPECT_EQ(changes(), 2);
    store::Store s = open();
    EXPECT_EQ(store::logbook_display_name(s.connection), "Contest log");
    // Looked up by this device's own id, so a name stored under another id would not pass.
    EXPECT_EQ(store::device_names(s.connection).at(store::load_identity(s.connection).device.id), "portable");
    // A name of blanks alone is empty once trimmed, and is refused.
    EXPECT_EQ(error_of([&] { run(session(), requests::RenameLogbook{" "}); }), "enter a log name");
}

TEST_F(LifecycleArms, RenamesBeforeInitAskForIt) {
    store::testing::TempFolder dir;
    composition::HandledSession fresh(dir.path() / "new", identities_.store);
    EXPECT_EQ(error_of([&] { run(fresh, requests::RenameLogbook{"Log"}); }), "device not initialized; run init");
    EXPECT_EQ(error_of([&] { run(fresh, requests::RenameDevice{"PC"}); }), "device not initialized; run init");
}

}  // namespace
}  // namespace korvale::dispatch
