// A device pushes to a peer whose disk is full: the pushing device's
// operator reads that the other device is out of space, the answering
// device keeps what it stored before, and the next round with room again
// agrees.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "base/messages.hpp"
#include "logbooks/apply.hpp"
#include "logbooks/batches.hpp"
#include "logbooks/store.hpp"
#include "network/noise_session.hpp"
#include "network/support/memory_stream.hpp"
#include "network/tcp.hpp"
#include "store/authorize.hpp"
#include "store/support/logbook.hpp"
#include "support/error_of.hpp"
#include "sync/answer.hpp"
#include "sync/delta.hpp"
#include "sync/inventory.hpp"
#include "sync/round.hpp"
#include "sync/session_messages.hpp"
#include "sync/support/member_pair.hpp"

namespace korvale::sync {
namespace {

using testing_support::error_of;

constexpr const char* kOutOfSpace[] = {
    "Na drugim urządzeniu zabrakło miejsca na dysku. Zwolnij tam miejsce i zsynchronizuj ponownie.",
    "The other device is out of disk space. Free some disk space there and sync again."};

class FullDisk : public ::testing::Test {
protected:
    void TearDown() override { set_message_language(0); }
    store::Store& a() { return pair_.a; }
    store::Store& b() { return pair_.b; }

    // Contacts of about 64 KiB each: a few need new pages anywhere, fifty
    // fill a delta.
    void add_contacts(store::Store& s, int count) {
        std::vector<model::Qso> contacts;
        for (int i = 0; i < count; ++i) {
            model::Qso q = store::testing::sample_qso(++made_);
            for (int f = 0; f < 16; ++f) q.fields["APP_TEST_PAD_" + std::to_string(f)] = std::string(4000, 'x');
            contacts.push_back(std::move(q));
        }
        logbooks::import_qsos_batch(s, std::move(contacts), nullptr);
    }
    std::int64_t count(store::Store& s, const char* sql) {
        store::Statement st(s.connection, sql);
        st.step();
        return st.integer(0);
    }
    int deltas_a_would_send() {
        DeltaPlan plan = plan_delta(a().connection, build_inventory(b().connection));
        int deltas = 1;
        while (build_sync_delta(plan, a().connection).more) ++deltas;
        return deltas;
    }
    // b's file may not grow from here on, or may again.
    void fill_b(bool full) {
        b().connection.execute_batch("PRAGMA max_page_count=" + (full ? std::to_string(count(b(), "PRAGMA page_count"))
                                                                      : std::string("1073741823")));
    }

    // a syncs with b, which answers its whole session on a thread of its
    // own, over memory or loopback TCP. Gives a's hash or error text; b's
    // error lands in answered_.
    std::string round(bool tcp) {
        answered_ = "no error";
        std::string result;
        const auto run = [&](const ConnectFn& connect) {
            result = testing_support::full_error_of([&] {
                result = sync_with_peer(a(), pair_.b_device, "127.0.0.1:7357", TransportKind::direct_tcp, connect);
            });
            if (result == "no error") result = logbooks::sync_state_hash(a());
        };
        if (!tcp) {
            auto streams = testing_support::stream_pair();
            std::thread answering(
                [&] { answered_ = error_of([&] { respond_session(b(), std::move(streams.b), {}); }); });
            auto dialled = std::make_shared<std::unique_ptr<network::SessionStream>>(std::move(streams.a));
            run([&] { return std::move(*dialled); });
            dialled->reset();
            answering.join();
            return result;
        }
        const network::Socket listener = network::listen_tcp("127.0.0.1:0");
        const std::string address = fmt::format("127.0.0.1:{}", network::local_port(listener));
        std::thread answering([&] {
            answered_ = error_of([&] {
                auto accepted = network::accept_tcp(listener, std::chrono::seconds(60));
                if (!accepted) throw Error("nobody called");
                respond_session(b(),
                                std::make_unique<network::PrefixedTcpSession>(
                                    network::read_first_frame_route(std::move(*accepted))),
                                {});
            });
        });
        run([&] { return network::dial_tcp_sync(address); });
        answering.join();
        return result;
    }

    testing::OpenMemberPair pair_;
    std::string answered_;
    int made_ = 100;
};

// A push of one delta and one of several, over memory and over TCP, where
// the refusal has to outlast a's writes: a's operator reads the words, in
// either language, b its own full disk.
TEST_F(FullDisk, APushToAFullDiskSaysTheOtherDeviceIsOutOfSpace) {
    struct Case {
        const char* name;
        int contacts;
        bool tcp;
    } cases[] = {{"one delta", 2, false}, {"several deltas", 110, false}, {"several deltas over tcp", 110, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        add_contacts(a(), c.contacts);
        EXPECT_EQ(deltas_a_would_send() > 1, c.contacts > 50);
        const std::int64_t a_events = count(a(), "SELECT COUNT(*) FROM events");
        fill_b(true);
        for (const std::uint8_t english : {1, 0}) {
            set_message_language(english);
            EXPECT_EQ(round(c.tcp), kOutOfSpace[english]);
            EXPECT_TRUE(answered_.starts_with(english ? "The disk is full" : "Dysk jest pełny")) << answered_;
        }
        EXPECT_LT(count(b(), "SELECT COUNT(*) FROM events"), a_events);

        fill_b(false);
        const std::string hash = round(c.tcp);
        EXPECT_EQ(answered_, "no error");
        EXPECT_EQ(hash, logbooks::sync_state_hash(b()));
        EXPECT_EQ(count(b(), "SELECT COUNT(*) FROM events"), count(a(), "SELECT COUNT(*) FROM events"));
    }
}

// On the wire the refusal is an ordinary `error` message, which a caller
// that does not know its text shows after "peer: "; a peer that refuses
// with the general text is shown as before.
TEST_F(FullDisk, TheRefusalIsAnErrorMessageAnyCallerReads) {
    add_contacts(a(), 2);
    fill_b(true);
    auto streams = testing_support::stream_pair();
    std::thread answering([&] { answered_ = error_of([&] { respond_session(b(), std::move(streams.b), {}); }); });
    const std::string key = store::load_identity(b().connection).device.transport_key;
    std::string wire;
    const std::string caller = error_of([&] {
        network::NoiseSession s = network::dial_noise_session(
            std::move(streams.a), store::check_secure_storage(a()).secrets.transport_secret.text(), key,
            network::route_payload(store::require_context(a()).collection));
        write_message(s, Message(Sync{std::string(kMeshProtocol), store::own_device_grant(a()),
                                      build_inventory(a().connection)}));
        const auto reply = std::get<InventoryReply>(read_message(s));
        send_deltas(s, a(), reply.inventory);
        wire = network::read_message_text(s);
    });
    answering.join();
    EXPECT_EQ(caller, "no error");
    EXPECT_EQ(wire, R"({"type":"error","message":"request rejected; the answering device is out of disk space"})");

    auto p = testing_support::session_pair();
    write_message(p.responder, Message(ErrorReply{std::string(kRequestRejected)}));
    EXPECT_EQ(error_of([&] { read_message(p.initiator); }), "peer: " + std::string(kRequestRejected));
}

}  // namespace
}  // namespace korvale::sync
