// Pairing by code and by ticket, then a sync round, between this process
// (the host, its Internet route on a relay) and a joining device in a
// process of its own (korvale_pairing_peer), over the peer-to-peer
// transport: through a real strelaysrv on loopback when the host's direct
// address does not answer, and directly when it does.
#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "base/messages.hpp"
#include "composition/session_services.hpp"
#include "crypto/keys.hpp"
#include "handlers/sync/pairing/pairing.hpp"
#include "handlers/sync/routes.hpp"
#include "logbooks/apply.hpp"
#include "logbooks/routes.hpp"
#include "logbooks/store.hpp"
#include "logbooks/write.hpp"
#include "model/change.hpp"
#include "network/relay_url.hpp"
#include "pairing/ticket.hpp"
#include "session_network/answering_slots.hpp"
#include "session_network/lan.hpp"
#include "session_network/p2p.hpp"
#include "store/authorize.hpp"
#include "store/support/identity_store.hpp"
#include "store/support/logbook.hpp"
#include "store/support/temp_folder.hpp"
#include "support/paths.hpp"
#include "support/peer_process.hpp"
#include "support/relay_server.hpp"

namespace korvale::handlers {
namespace {

using testing_support::PeerProcess;

class RelayPairing : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("KORVALE_P2P_BIND", "127.0.0.1:0", 1);
        set_message_language(1);
        store::Store s = logbooks::init_store(dir_.path() / "host", "shack", true, identities_.store);
        logbooks::write_qso_change(s, new_uuid_v4(), model::put_change(store::testing::sample_qso(1)), {});
        logbooks::set_relay_setting(s, relay_.url());
        host_ = std::make_shared<composition::HandledSession>(dir_.path() / "host", identities_.store);
        host_->install_change_callback([this] {
            std::lock_guard lock(mutex_);
            changed_.notify_all();
        });
        // The pairing window wants a listener; one on a port of its own.
        session_network::start_lan_listener(host_, 0);
        start_internet_listener(*host_);
        route_ = host_->connection_state().with([](session::ConnectionState& c) { return *c.p2p_address; });
    }
    void TearDown() override {
        host_->close_logbook_session();
        set_message_language(0);
    }
    template <class F>
    void wait_for(F done) {
        std::unique_lock lock(mutex_);
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            ASSERT_LT(std::chrono::steady_clock::now(), limit) << "timed out";
            changed_.wait_for(lock, std::chrono::milliseconds(50));
        }
    }
    // The host's address with its direct entries pointed at a port nobody
    // listens on, so only the relay answers.
    std::string relay_only_path() const {
        model::EndpointAddress address = model::parse_route_address(route_);
        const std::uint16_t dead = testing_support::free_port();
        for (auto& entry : address.addrs)
            if (auto* d = std::get_if<model::DirectAddress>(&entry)) d->port = dead;
        return model::format_route_address(address);
    }
    std::string outcome(PeerProcess& peer) {
        std::string last;
        for (std::string l; !(l = peer.line()).empty();) last = l;
        peer.end();
        wait_for([&] { return host_->slot<session_network::AnsweringSlots>().taken() == 0; });
        return last;
    }
    std::string host_hash() {
        store::Store s = session::open_joined_store(*host_);
        return logbooks::sync_state_hash(s);
    }
    std::string code_pairing(const std::string& name, const std::string& address) {
        open_pairing(*host_);
        const std::string code =
            host_->connection_state().with([](session::ConnectionState& c) { return *c.pairing_code; });
        PeerProcess peer(testing_support::built_program(KORVALE_PAIRING_PEER),
                         {"code", (dir_.path() / name).string(), address, code, "--sync"});
        wait_for([&] {
            return host_->connection_state().with(
                [](session::ConnectionState& c) { return c.pending_pairing.has_value(); });
        });
        answer_pairing(*host_, true);
        return outcome(peer);
    }
    std::string ticket_pairing(const std::string& name, const std::string& address) {
        pairing::Ticket ticket;
        std::string fingerprint;
        {
            store::Store s = session::open_joined_store(*host_);
            ticket = pairing::issue_invitation(s, address, pairing::kInviteLifetime);
            fingerprint = crypto::key_fingerprint(store::require_context(s).authority);
        }
        const auto file = dir_.path() / (name + ".ticket");
        std::ofstream(file) << pairing::write_ticket(ticket);
        PeerProcess peer(testing_support::built_program(KORVALE_PAIRING_PEER),
                         {"ticket", (dir_.path() / name).string(), file.string(), fingerprint, "--sync"});
        return outcome(peer);
    }

    testing_support::Relay relay_;
    store::testing::TempFolder dir_;
    store::testing::MemoryIdentities identities_;
    std::shared_ptr<composition::HandledSession> host_;
    std::string route_;
    std::mutex mutex_;
    std::condition_variable changed_;
};

TEST_F(RelayPairing, JoinsAndSyncsThroughTheRelayAndDirectly) {
    const model::EndpointAddress own = model::parse_route_address(route_);
    ASSERT_EQ(std::get<model::RelayAddress>(own.addrs.at(0)).url, relay_.url());
    struct Case {
        const char* name;
        bool by_code;
        bool direct;
    };
    const Case cases[] = {
        {"ticket-relay", false, false},
        {"code-relay", true, false},
        {"code-direct", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string address = c.direct ? route_ : relay_only_path();
        const std::string last = c.by_code ? code_pairing(c.name, address) : ticket_pairing(c.name, address);
        EXPECT_EQ(last, "joined hash=" + host_hash());
    }
    // With the relay gone, the full address still reaches the host: the
    // direct path never needed the relay.
    relay_.stop();
    // The host is read only once the joiner has ended and its sessions have
    // given their slots back.
    const std::string last = ticket_pairing("ticket-direct", route_);
    EXPECT_EQ(last, "joined hash=" + host_hash());
}

// A ticket whose route leads to a relay where nobody answers for it: the
// joiner is told which relay failed, not the route's base64.
TEST_F(RelayPairing, AFailedJoinNamesTheRelay) {
    model::EndpointAddress stranger = model::parse_route_address(*model::relay_route_address(route_));
    stranger.id = model::endpoint_id(model::endpoint_secret_key(std::string(64, 'c')));
    const std::string last = ticket_pairing("stranger", model::format_route_address(stranger));
    EXPECT_EQ(last, "error: p2p route to relay " + relay_.address() +
                        " failed: p2p connect failed: the endpoint is not at its relay");
}

}  // namespace
}  // namespace korvale::handlers
