// The store an answering local-network session works with: given only while
// the logbook has joined and its sync preferences let the local network in.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "composition/support/session_fixture.hpp"
#include "session_network/lan.hpp"
#include "store/meta_keys.hpp"
#include "store/rows.hpp"

namespace korvale::handlers {
namespace {

class SessionStore : public testing::SessionTest {};

TEST_F(SessionStore, GivenOnlyWhileTheLocalNetworkIsAllowed) {
    struct Case {
        std::optional<std::string> stored;
        bool given;
    };
    const Case cases[] = {
        {std::nullopt, true},
        {R"({"lan":true,"version":1})", true},
        {R"({"enabled":false,"version":1})", false},
        {R"({"lan":false,"version":1})", false},
        // The format before versions had no local-network switch of its own.
        {R"({"lan":false,"version":0})", true},
        {R"({"enabled":false,"version":0})", false},
        {"not a setting", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.value_or("absent"));
        {
            store::Store s = open();
            store::delete_meta(s.connection, store::meta_key::sync_preferences);
            if (c.stored) store::put_meta_json(s.connection, store::meta_key::sync_preferences, *c.stored);
        }
        EXPECT_EQ(session_network::open_store_for_session(session()).has_value(), c.given);
    }

    logbooks::init_store(dir_.path() / "unjoined", "rig", false, identities_.store);
    composition::HandledSession unjoined(dir_.path() / "unjoined", identities_.store);
    EXPECT_FALSE(session_network::open_store_for_session(unjoined).has_value());
}

}  // namespace
}  // namespace korvale::handlers
