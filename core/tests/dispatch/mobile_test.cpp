// The mobile gate's sync check: after set_sync_preferences and sync, a
// logbook whose automatic sync is off keeps no peer-to-peer endpoint.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "dispatch/guarded.hpp"
#include "dispatch/support.hpp"
#include "store/rows.hpp"

namespace korvale::dispatch {
namespace {

// Each case plants a peer-to-peer address in the session's connection state, sends a request
// through mobile_request_gate and looks whether the address is still there. The stored
// sync_preferences JSON is what varies between cases.
class MobileSyncCheck : public testing::SessionTest {
public:
    void published() {
        session().connection_state().with([](session::ConnectionState& s) { s.p2p_address = "p2p://route"; });
    }
    std::optional<std::string> address() {
        return session().connection_state().with([](session::ConnectionState& s) { return s.p2p_address; });
    }
    void store_preferences(const char* json) {
        auto s = open();
        store::put_meta_json(s.connection, "sync_preferences", json);
    }
};

TEST_F(MobileSyncCheck, SyncSwitchedOffClosesTheEndpointWhateverTheRequestAnswered) {
    struct Case {
        const char* stored;  // null: never set
        bool open_after;
    };
    // The null case must come first: the cases share one store, and a row written by a later case
    // is not removed again.
    const Case cases[] = {
        {nullptr, true},
        {R"({"enabled":true,"start_on_launch":false,"lan":true,"internet":false,"retry_seconds":300,"version":1})",
         true},
        {R"({"enabled":false,"start_on_launch":false,"lan":true,"internet":false,"retry_seconds":300,"version":1})",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "none");
        if (c.stored) store_preferences(c.stored);
        published();
        try {
            mobile_request_gate(session(), requests::Sync{});
        } catch (const Error&) {
            // a failed sync is checked too
        }
        EXPECT_EQ(address().has_value(), c.open_after);
        // Planted anew because the Sync may have cleared it. A Snapshot has to leave it in place,
        // even in the third case, where the stored preferences have enabled false.
        published();
        mobile_request_gate(session(), requests::Snapshot{});
        EXPECT_TRUE(address().has_value());
    }
}

}  // namespace
}  // namespace korvale::dispatch
