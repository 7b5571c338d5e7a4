// Whole sync rounds between two devices of one logbook, each with its own
// store and keys, over an encrypted session in memory.
#include "sync/round.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <chrono>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "logbooks/apply.hpp"
#include "logbooks/membership.hpp"
#include "logbooks/store.hpp"
#include "logbooks/write.hpp"
#include "model/change.hpp"
#include "network/support/memory_stream.hpp"
#include "network/tcp.hpp"
#include "store/authorize.hpp"
#include "store/export.hpp"
#include "store/replicated.hpp"
#include "store/support/identity_store.hpp"
#include "store/support/logbook.hpp"
#include "store/support/temp_folder.hpp"
#include "support/error_of.hpp"
#include "sync/answer.hpp"
#include "sync/delta.hpp"
#include "sync/inventory.hpp"
#include "sync/peers.hpp"
#include "sync/session_messages.hpp"

namespace korvale::sync {
namespace {

using testing_support::error_of;

class SyncRound : public ::testing::Test {
protected:
    void SetUp() override {
        a_.emplace(logbooks::init_store(dir_ / "a", "shack", true, storage_.store));
        b_.emplace(logbooks::init_store(dir_ / "b", "rig", false, storage_.store));
        const auto grants = logbooks::enroll_peer(a(), device(b()), std::nullopt);
        logbooks::join_collection(b(), store::require_context(a()), grants);
    }
    store::Store& a() { return *a_; }
    store::Store& b() { return *b_; }
    static crypto::Device device(store::Store& s) { return store::load_identity(s.connection).device; }

    Uuid log_contact(store::Store& s, int n) {
        const Uuid id = new_uuid_v4();
        logbooks::write_qso_change(s, id, model::put_change(store::testing::sample_qso(n)), {});
        return id;
    }

    using Script = std::function<void(network::NoiseSession&, const Sync&)>;

    // `from` syncs with `to`, which answers on its own thread, by answer_sync
    // or by `script` in its place. Gives the initiator's hash or error text;
    // the answering side's error, if any, lands in answer_error_.
    std::string round(store::Store& from, store::Store& to, Script script = {}) {
        if (!script) script = [&](network::NoiseSession& session, const Sync& sync) { answer_sync(to, session, sync); };
        auto streams = testing_support::stream_pair();
        auto dialled = std::make_shared<std::unique_ptr<network::SessionStream>>(std::move(streams.a));
        connected_ = false;
        answer_error_ = "no error";
        const Uuid peer = device(to).id;  // before the answering thread owns `to`
        std::thread answering([&] {
            answer_error_ = error_of([&] {
                network::NoiseSession session =
                    network::respond_noise_session(std::move(streams.b), transport_secret(to));
                script(session, std::get<Sync>(read_message(session)));
            });
        });
        std::string result;
        try {
            result = sync_with_peer(from, peer, "127.0.0.1:7357", TransportKind::direct_tcp, [&] {
                connected_ = true;
                return std::move(*dialled);
            });
        } catch (const Error& e) {
            result = e.full_text();
        }
        dialled->reset();  // a round that never dialled lets the other side go
        answering.join();
        return result;
    }

    // `to` answers by answer_sync, or by the whole respond_session, while
    // `from`, dialling it, runs `script` in place of sync_with_peer; gives
    // the answering side's error text, the caller's in caller_error_.
    std::string answered(store::Store& from, store::Store& to,
                         const std::function<void(network::NoiseSession&)>& script, bool whole_session = false) {
        auto streams = testing_support::stream_pair();
        std::string error = "no error";
        // Read before the answering thread owns `to`: a connection serves one thread.
        const std::string expected_key = device(to).transport_key;
        const auto route = network::route_payload(store::require_context(from).collection);
        const std::string from_secret = transport_secret(from);
        std::thread answering([&] {
            error = error_of([&] {
                if (whole_session) return respond_session(to, std::move(streams.b), {});
                network::NoiseSession session =
                    network::respond_noise_session(std::move(streams.b), transport_secret(to));
                answer_sync(to, session, std::get<Sync>(read_message(session)));
            });
        });
        caller_error_ = error_of([&] {
            network::NoiseSession session =
                network::dial_noise_session(std::move(streams.a), from_secret, expected_key, route);
            script(session);
        });
        answering.join();
        return error;
    }

    // The answering side's honest inventory.
    static InventoryReply inventory_of(store::Store& s) {
        InventoryReply reply;
        reply.inventory = build_inventory(s.connection);
        const store::Bundle held = store::load_records_without_events(s.connection);
        reply.metadata.grants = held.grants;
        reply.metadata.revocations = held.revocations;
        return reply;
    }
    static std::string transport_secret(store::Store& s) {
        return std::string(store::check_secure_storage(s).secrets.transport_secret.text());
    }
    std::int64_t events_in(store::Store& s) {
        store::Statement st(s.connection, "SELECT count(*) FROM events");
        st.step();
        return st.integer(0);
    }

    std::optional<store::PeerSync> peer_sync(store::Store& s, const Uuid& peer) {
        return store::load_json_by_id(s.connection, store::Table::peer_sync, peer.to_string(),
                                      store::read_peer_sync_str);
    }

    store::testing::TempFolder dir_;
    store::testing::MemoryIdentities storage_;
    std::optional<store::Store> a_, b_;
    bool connected_ = false;
    std::string answer_error_;
    std::string acked_;
    std::string caller_error_;
};

// Each side's contacts reach the other; both end on one state hash and
// record it for each other, whichever side starts.
TEST_F(SyncRound, TwoDevicesConverge) {
    const Uuid first = log_contact(a(), 1), second = log_contact(a(), 2);
    const Uuid third = log_contact(b(), 3);

    const std::string hash = round(a(), b());
    EXPECT_EQ(answer_error_, "no error");
    EXPECT_EQ(hash, logbooks::sync_state_hash(a()));
    EXPECT_EQ(hash, logbooks::sync_state_hash(b()));
    for (const Uuid& id : {first, second, third}) {
        EXPECT_EQ(logbooks::load_qso_view(a(), id), logbooks::load_qso_view(b(), id));
    }
    EXPECT_EQ(peer_sync(a(), device(b()).id)->state_hash, hash);
    EXPECT_EQ(peer_sync(b(), device(a()).id)->state_hash, hash);

    log_contact(b(), 4);
    const std::string again = round(b(), a());
    EXPECT_EQ(answer_error_, "no error");
    EXPECT_NE(again, hash);
    EXPECT_EQ(again, logbooks::sync_state_hash(a()));
    EXPECT_EQ(peer_sync(a(), device(b()).id)->state_hash, again);
}

// A device the other side knows as revoked is told so, stores the
// revocation and from then on fails before it dials.
TEST_F(SyncRound, RevokedDeviceGetsRevoked) {
    log_contact(b(), 1);
    ASSERT_NE(round(b(), a()), "");  // a first round shares b's contact
    logbooks::revoke_device(a(), device(b()).id);

    EXPECT_EQ(round(b(), a()), "device revoked");
    EXPECT_TRUE(connected_);
    EXPECT_EQ(answer_error_, "no error");  // the answering side finished its round
    EXPECT_TRUE(store::load_json_text_by_id(b().connection, store::Table::revocations, device(b()).id.to_string()));
    EXPECT_EQ(round(b(), a()), "device revoked");
    EXPECT_FALSE(connected_);
}

// A caller whose own deltas bring its revocation: the answering side stores
// them, stops with "device revoked" before sending anything of its own, from
// then on answers that caller with `revoked` and no longer dials it.
TEST_F(SyncRound, CallerRevokedByItsOwnDeltas) {
    log_contact(a(), 1);
    record_peer(a(), store::Peer{device(b()).id, "127.0.0.1:7357"});
    ASSERT_EQ(list_peers_with_routes(a()).size(), 1u);
    const store::Context context = store::require_context(a());
    const std::string authority(store::check_secure_storage(a()).secrets.authority_secret->text());
    store::Bundle revoking;
    revoking.revocations.push_back(crypto::sign_envelope(
        crypto::Revocation{context.collection, device(b()).id, 0, std::nullopt}, authority, crypto::tag::revocation));
    const std::int64_t b_events = events_in(b());

    std::optional<Message> after_deltas;
    const std::string reason = answered(
        b(), a(),
        [&](network::NoiseSession& s) {
            write_message(s, Message(Sync{std::string(kMeshProtocol), store::own_device_grant(b()),
                                          build_inventory(b().connection)}));
            read_message(s);
            write_message(s, Message(Delta{revoking, false}));
            after_deltas = read_message(s);
        },
        true);
    EXPECT_EQ(reason, "device revoked");
    EXPECT_EQ(caller_error_, "peer: " + std::string(kRequestRejected));
    EXPECT_FALSE(after_deltas);  // no delta of a's came first
    EXPECT_EQ(events_in(b()), b_events);
    EXPECT_EQ(round(b(), a()), "device revoked");
    EXPECT_TRUE(connected_);  // b learnt it only from a's answer
    EXPECT_EQ(answer_error_, "no error");
    EXPECT_TRUE(list_peers_with_routes(a()).empty());
}

TEST_F(SyncRound, ChecksBeforeDialling) {
    auto streams = testing_support::stream_pair();
    bool dialled = false;
    EXPECT_EQ(error_of([&] {
                  sync_with_peer(a(), new_uuid_v4(), "127.0.0.1:1", TransportKind::direct_tcp, [&] {
                      dialled = true;
                      return std::unique_ptr<network::SessionStream>();
                  });
              }),
              "peer grant unavailable");
    EXPECT_FALSE(dialled);
    EXPECT_EQ(error_of([&] {
                  sync_with_peer(a(), device(b()).id, "127.0.0.1:1", TransportKind::direct_tcp,
                                 []() -> std::unique_ptr<network::SessionStream> { throw Error("refused"); });
              }),
              "direct-tcp route to 127.0.0.1:1 failed");
}

// The answering side refuses a caller before it stores anything.
TEST_F(SyncRound, AnsweringSideRefusals) {
    const store::SignedGrant b_grant = store::own_device_grant(b());
    const store::Inventory inventory = build_inventory(b().connection);
    struct Case {
        std::string protocol;
        const char* error;
    } cases[] = {
        {"korvale/mesh/16", "unsupported protocol"},
        {"Korvale/mesh/15", "unsupported protocol"},
        {"korvale/mesh/15 ", "unsupported protocol"},
        // the in-memory session's key is not b's
        {"korvale/mesh/15", "transport key does not match device grant"},
    };
    auto p = testing_support::session_pair();
    for (const auto& c : cases)
        EXPECT_EQ(error_of([&] { answer_sync(a(), p.responder, Sync{c.protocol, b_grant, inventory}); }), c.error);
}

// A peer that answers out of turn or with what it may not send: the
// round fails with the reason and stores nothing of that answer.
TEST_F(SyncRound, InitiatorRefusesBadAnswers) {
    log_contact(b(), 1);
    const store::Context context = store::require_context(a());
    const std::string authority(store::check_secure_storage(a()).secrets.authority_secret->text());
    const store::SignedRevocation elsewhere = crypto::sign_envelope(
        crypto::Revocation{context.collection, new_uuid_v4(), 0, std::nullopt}, authority, crypto::tag::revocation);
    store::SignedEvent event = store::load_verification_set(b().connection).events.at(0);
    const std::int64_t events = events_in(a());

    struct Case {
        const char* name;
        Script script;
        const char* error;
    } cases[] = {
        {"ack for inventory", [](network::NoiseSession& s, const Sync&) { write_message(s, Message(Ack{"x"})); },
         "expected peer inventory"},
        {"event in metadata",
         [&](network::NoiseSession& s, const Sync&) {
             InventoryReply reply = inventory_of(b());
             reply.metadata.events.push_back(event);
             write_message(s, Message(reply));
         },
         "invalid inventory metadata"},
        {"another device revoked",
         [&](network::NoiseSession& s, const Sync&) { write_message(s, Message(Revoked{elsewhere})); },
         "revocation targets another device"},
        {"other hash",
         [&](network::NoiseSession& s, const Sync& sync) {
             write_message(s, Message(inventory_of(b())));
             receive_deltas(s, b());
             send_deltas(s, b(), sync.inventory);
             read_message(s);
             write_message(s, Message(Ack{"0000"}));
         },
         "peer acknowledgement differs from local durable state; retry synchronization"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(round(a(), b(), c.script), c.error) << c.name;
        EXPECT_FALSE(peer_sync(a(), device(b()).id)) << c.name;
    }
    EXPECT_FALSE(
        store::load_json_text_by_id(a().connection, store::Table::revocations, elsewhere.body.device.to_string()));
    EXPECT_EQ(events_in(a()), events + 1);  // b's contact came only with the deltas of the last case

    // A peer that closes after its deltas instead of acknowledging.
    const std::string cut = round(a(), b(), [&](network::NoiseSession& s, const Sync& sync) {
        write_message(s, Message(inventory_of(b())));
        receive_deltas(s, b());
        send_deltas(s, b(), sync.inventory);
    });
    EXPECT_NE(cut, "no error");
    EXPECT_FALSE(peer_sync(a(), device(b()).id));
}

// The answering side judges no hash: it records only an equal one and
// always acknowledges; anything but an ack after its deltas fails.
TEST_F(SyncRound, AnsweringSideAcknowledgement) {
    const auto caller = [&](std::optional<Message> last) {
        return [&, last](network::NoiseSession& s) {
            write_message(s, Message(Sync{std::string(kMeshProtocol), store::own_device_grant(a()),
                                          build_inventory(a().connection)}));
            const auto reply = std::get<InventoryReply>(read_message(s));
            send_deltas(s, a(), reply.inventory);
            receive_deltas(s, a());
            write_message(s, last ? *last : Message(Ack{logbooks::sync_state_hash(a())}));
            if (!last || std::holds_alternative<Ack>(*last)) acked_ = std::get<Ack>(read_message(s)).state_hash;
        };
    };
    EXPECT_EQ(answered(a(), b(), caller(Message(Ack{"0000"}))), "no error");
    EXPECT_EQ(acked_, logbooks::sync_state_hash(b()));
    EXPECT_FALSE(peer_sync(b(), device(a()).id));

    EXPECT_EQ(answered(a(), b(), caller(Message(inventory_of(a())))), "expected receiver acknowledgement");
    EXPECT_FALSE(peer_sync(b(), device(a()).id));

    EXPECT_EQ(answered(a(), b(), caller(std::nullopt)), "no error");
    EXPECT_EQ(peer_sync(b(), device(a()).id)->state_hash, logbooks::sync_state_hash(a()));
}

// A whole answering session: a sync call is answered to the end; any
// other failure gives the caller only the fixed refusal and keeps the
// reason here; a device that lost its own grant answers nobody.
TEST_F(SyncRound, AnsweringSessions) {
    log_contact(a(), 1);
    const std::string rejected = "peer: " + std::string(kRequestRejected);
    const auto sends = [&](Message first) {
        return [&, first](network::NoiseSession& s) {
            write_message(s, first);
            read_message(s);
        };
    };
    const crypto::Device a_device = device(a());
    struct Case {
        const char* name;
        Message first;
        const char* reason;
    } cases[] = {
        {"delta", Delta{}, "unexpected initial request"},
        {"ack", Ack{"x"}, "unexpected initial request"},
        {"revoked", Revoked{}, "unexpected initial request"},
        {"error", ErrorReply{"boom"}, "peer: boom"},
        {"pair_request", PairRequest{std::string(kMeshProtocol), a_device, std::nullopt},
         "pairing refused on the other device"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(answered(a(), b(), sends(c.first), true), c.reason) << c.name;
        EXPECT_EQ(caller_error_, rejected) << c.name;
    }

    const std::string hash = answered(
        a(), b(),
        [&](network::NoiseSession& s) {
            write_message(s, Message(Sync{std::string(kMeshProtocol), store::own_device_grant(a()),
                                          build_inventory(a().connection)}));
            const auto reply = std::get<InventoryReply>(read_message(s));
            send_deltas(s, a(), reply.inventory);
            receive_deltas(s, a());
            write_message(s, Message(Ack{logbooks::sync_state_hash(a())}));
            read_message(s);
        },
        true);
    EXPECT_EQ(hash, "no error");
    EXPECT_EQ(logbooks::sync_state_hash(b()), logbooks::sync_state_hash(a()));

    logbooks::revoke_device(a(), device(b()).id);
    round(b(), a());  // b learns of its revocation
    EXPECT_EQ(answered(
                  a(), b(), [](network::NoiseSession&) {}, true),
              "device revoked");
    EXPECT_NE(caller_error_, "no error");  // closed before the handshake ended
}

// Over real loopback TCP: the first frame names the collection, and the
// answering side serves the whole session from it.
TEST_F(SyncRound, OverLoopbackTcp) {
    log_contact(a(), 1);
    log_contact(b(), 2);
    const network::Socket listener = network::listen_tcp("127.0.0.1:0");
    const std::string address = fmt::format("127.0.0.1:{}", network::local_port(listener));
    std::optional<Uuid> route;
    std::string answer_error = "no error";
    const Uuid peer = device(b()).id;  // before the answering thread owns b()
    std::thread answering([&] {
        answer_error = error_of([&] {
            auto accepted = network::accept_tcp(listener, std::chrono::seconds(30));
            if (!accepted) throw Error("nobody called");
            auto stream =
                std::make_unique<network::PrefixedTcpSession>(network::read_first_frame_route(std::move(*accepted)));
            route = stream->route();
            respond_session(b(), std::move(stream), {});
        });
    });
    std::string hash;
    const std::string error = error_of([&] { hash = sync_with_peer(a(), peer, address, TransportKind::direct_tcp); });
    answering.join();
    EXPECT_EQ(error, "no error");
    EXPECT_EQ(answer_error, "no error");
    EXPECT_EQ(route, store::require_context(a()).collection);
    EXPECT_EQ(hash, logbooks::sync_state_hash(b()));
}

}  // namespace
}  // namespace korvale::sync
