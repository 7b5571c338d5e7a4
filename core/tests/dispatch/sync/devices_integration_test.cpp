// The device list against another device in a process of its own, which
// dials this one's LAN listener: an invitation leaves the row its token is
// checked against, a revocation through the request entry ends that
// device's next sync as revoked, and hiding it changes only the list.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "base/hash.hpp"
#include "composition/session_services.hpp"
#include "dispatch/dispatch.hpp"
#include "dispatch/snapshot.hpp"
#include "logbooks/apply.hpp"
#include "logbooks/membership.hpp"
#include "logbooks/store.hpp"
#include "session_network/answering_slots.hpp"
#include "store/authorize.hpp"
#include "store/rows.hpp"
#include "store/support/temp_folder.hpp"
#include "store/sync_state.hpp"
#include "support/paths.hpp"
#include "support/peer_process.hpp"
#include "support/secret_service.hpp"
#include "sync/support/member_pair.hpp"

namespace korvale::dispatch {
namespace {

using testing_support::PeerProcess;

class DevicesWithAPeer : public testing_support::SecretServiceTest {
protected:
    void SetUp() override {
        SecretServiceTest::SetUp();
        if (IsSkipped() || HasFailure()) return;
        set_message_language(1);
        identities_ = platform::system_identity_store();
        peer_ = sync::testing::found_member_pair(here_, there_, identities_);
        session_ = std::make_shared<composition::HandledSession>(here_, identities_);
        store::Store s = session::open_joined_store(*session_);
        own_ = store::load_identity(s.connection).device.id;
    }
    void TearDown() override {
        if (session_) {
            session_->close_logbook_session();
            settled();
        }
        set_message_language(0);
    }
    json::Value run(requests::Request request) { return run_request(*session_, std::move(request)); }

    // Waits until the answering sessions have ended.
    void settled() {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (session_->slot<session_network::AnsweringSlots>().taken() != 0) {
            ASSERT_LT(std::chrono::steady_clock::now(), limit) << "sessions still running";
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // One sync round the peer dials; its last line of output.
    std::string peer_dials(const std::string& port) {
        PeerProcess peer(testing_support::built_program(KORVALE_SYNC_PEER),
                         {"dial", there_.string(), port, own_.to_string()});
        const std::string last = peer.result();
        settled();
        return last;
    }
    handlers::DeviceStatus entry_of_peer(const json::Value& snapshot) {
        for (const auto& d : json::from_value<std::vector<handlers::DeviceStatus>>(*snapshot.find("devices")))
            if (d.device.id == peer_) return d;
        ADD_FAILURE() << "the peer is not listed";
        return {};
    }

    store::testing::TempFolder dir_;
    const std::filesystem::path here_ = dir_ / "here", there_ = dir_ / "there";
    std::shared_ptr<platform::IdentityStore> identities_;
    std::shared_ptr<session::Session> session_;
    Uuid peer_, own_;
};

TEST_F(DevicesWithAPeer, InviteRevokeAndHideThroughTheRequestEntry) {
    const json::Value listening = run(requests::Listen{0});
    const std::string lan = json::from_value<std::string>(*listening.find("lan_address"));
    const std::string port = lan.substr(lan.rfind(':') + 1);

    // The invitation: the hash of its token is stored with its expiry.
    const json::Value invited = run(requests::Invite{"127.0.0.1:" + port});
    const store::Ticket ticket = store::read_ticket_str(json::from_value<std::string>(*invited.find("ticket")));
    EXPECT_EQ(ticket.address, "127.0.0.1:" + port);
    {
        store::Store s = session::open_joined_store(*session_);
        const logbooks::InviteRow row = logbooks::invite_row(s, sha256_hex(std::string_view(ticket.token)));
        EXPECT_EQ(row.expires, ticket.expires);
        EXPECT_EQ(json::from_value<std::int64_t>(*invited.find("expires")), ticket.expires);
        EXPECT_EQ(row.used_by, std::nullopt);
    }

    // Granted, the peer syncs to this device's state.
    const std::string first = peer_dials(port);
    ASSERT_EQ(first.rfind("ok hash=", 0), 0u) << first;
    {
        store::Store s = session::open_joined_store(*session_);
        EXPECT_EQ(testing_support::value_of(" " + first, "hash"), logbooks::sync_state_hash(s));
    }

    // Revoked by name, its next sync ends as revoked and it learns why.
    const json::Value revoked = run(requests::Revoke{peer_, "rig"});
    EXPECT_TRUE(entry_of_peer(revoked).revoked);
    const std::string second = peer_dials(port);
    EXPECT_EQ(second.rfind("error: ", 0), 0u) << second;
    EXPECT_NE(second.find("device revoked"), std::string::npos) << second;
    {
        store::Store there = logbooks::open_store(there_, identities_);
        EXPECT_TRUE(store::load_json_text_by_id(there.connection, store::Table::revocations, peer_.to_string()));
    }

    // Hidden and shown again, it stays revoked in the list.
    const json::Value hidden = run(requests::HideDevice{peer_});
    EXPECT_TRUE(entry_of_peer(hidden).hidden);
    EXPECT_TRUE(entry_of_peer(hidden).revoked);
    const json::Value shown = run(requests::UnhideDevice{peer_});
    EXPECT_FALSE(entry_of_peer(shown).hidden);
    EXPECT_TRUE(entry_of_peer(shown).revoked);
}

}  // namespace
}  // namespace korvale::dispatch
