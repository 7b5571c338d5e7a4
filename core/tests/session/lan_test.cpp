// The LAN listener and its answering sessions over real loopback TCP: a
// logbook synced through another's listener, the session slots against
// stalling and flooding strangers, the memory a stranger's message may take,
// the outcome each session leaves, and the hand-over to the logbook a call
// is for.
#include "session_network/lan.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "base/messages.hpp"
#include "crypto/keys.hpp"
#include "json/json.hpp"
#include "logbooks/apply.hpp"
#include "logbooks/membership.hpp"
#include "logbooks/registry.hpp"
#include "logbooks/store.hpp"
#include "logbooks/write.hpp"
#include "model/change.hpp"
#include "network/frames.hpp"
#include "network/noise_session.hpp"
#include "network/support/frame_faults.hpp"
#include "session/support/test_session.hpp"
#include "session_network/answering_slots.hpp"
#include "store/authorize.hpp"
#include "store/meta_keys.hpp"
#include "store/rows.hpp"
#include "store/support/identity_store.hpp"
#include "store/support/logbook.hpp"
#include "store/support/temp_folder.hpp"
#include "support/error_of.hpp"
#include "support/peak_heap.hpp"
#include "support/test_seed.hpp"
#include "sync/round.hpp"
#include "sync/support/member_pair.hpp"

namespace korvale::session {
namespace {

using testing_support::error_of;

using testing::TestSession;
using namespace session_network;

class LanListener : public ::testing::Test {
protected:
    void SetUp() override {
        set_message_language(1);
        sync::testing::found_member_pair(dir_ / "a", dir_ / "b", storage_.store);
        a_ = open_session("a");
        b_ = open_session("b");
    }
    void TearDown() override {
        for (auto* s : {&a_, &b_, &c_})
            if (*s) (*s)->close_logbook_session();
        for (auto* s : {&a_, &b_, &c_})
            if (*s) wait_for([&] { return (*s)->slot<session_network::AnsweringSlots>().taken() == 0; });
        set_message_language(0);
    }

    std::shared_ptr<TestSession> open_session(const std::string& name) {
        auto session = std::make_shared<TestSession>(dir_ / name, storage_.store);
        session->install_change_callback([this] {
            std::lock_guard lock(mutex_);
            ++changes_;
            changed_.notify_all();
        });
        return session;
    }
    // Waits, woken by every change notification and at least every 50 ms,
    // until `done` holds; fails after 30 s.
    template <class F>
    void wait_for(F done) {
        std::unique_lock lock(mutex_);
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done()) {
            ASSERT_LT(std::chrono::steady_clock::now(), limit) << "timed out";
            changed_.wait_for(lock, std::chrono::milliseconds(50));
        }
    }

    static crypto::Device device(store::Store& s) { return store::load_identity(s.connection).device; }
    store::Store store_of(Session& s) { return open_joined_store(s); }
    std::string hash_of(Session& s) {
        store::Store st = store_of(s);
        return logbooks::sync_state_hash(st);
    }
    Uuid device_id(Session& s) {
        store::Store st = store_of(s);
        return device(st).id;
    }
    static std::optional<std::string> diagnostic(Session& s) {
        return s.connection_state().with([](ConnectionState& c) { return c.connection_diagnostic; });
    }
    static std::string dial_address(Session& s) {
        const std::string bound = s.connection_state().with([](ConnectionState& c) { return *c.lan_address; });
        return "127.0.0.1" + bound.substr(bound.rfind(':'));
    }
    // a syncs with the device of `answering` through `listening`'s listener,
    // its connection cut after `cut` bytes when given.
    std::string sync_through(Session& listening, Session& answering, std::optional<std::size_t> cut = std::nullopt) {
        store::Store from = store_of(*a_);
        const std::string address = dial_address(listening);
        const Uuid peer = device_id(answering);
        std::string hash;
        const std::string error = error_of([&] {
            hash = sync::sync_with_peer(
                from, peer, address, sync::TransportKind::direct_tcp, [&]() -> std::unique_ptr<network::SessionStream> {
                    auto stream = network::dial_tcp_sync(address);
                    if (!cut) return stream;
                    return std::make_unique<testing_support::CutStream>(std::move(stream), *cut);
                });
        });
        return error == "no error" ? hash : error;
    }
    static network::Socket raw_connection(const std::string& address) { return network::connect_tcp(address); }

    store::testing::TempFolder dir_;
    store::testing::MemoryIdentities storage_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int changes_ = 0;
    std::shared_ptr<TestSession> a_, b_, c_;
};

TEST_F(LanListener, SyncThroughTheListenerEndsInEqualHashes) {
    start_lan_listener(b_, 0);
    const std::string hash = sync_through(*b_, *b_);
    wait_for([&] { return b_->slot<session_network::AnsweringSlots>().taken() == 0; });
    EXPECT_EQ(hash, hash_of(*b_));
    EXPECT_EQ(hash_of(*a_), hash_of(*b_));
    EXPECT_EQ(diagnostic(*b_), std::nullopt);

    // A second start while one runs changes nothing; a stop clears the address.
    const std::string address = dial_address(*b_);
    start_lan_listener(b_, 0);
    EXPECT_EQ(dial_address(*b_), address);
    stop_lan_listener(*b_);
    EXPECT_EQ(b_->connection_state().with([](ConnectionState& c) { return c.lan_address; }), std::nullopt);
    EXPECT_NE(error_of([&] { raw_connection(address); }), "no error");
}

// Whether the listener has closed this caller's connection: an end of
// stream, or a reset where bytes the caller sent were left unread.
bool closed_by_listener(const network::Socket& caller) {
    char byte = 0;
    const ssize_t got = ::recv(caller.fd(), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

// Strangers' connections to one listener: those it has not closed yet, and
// how many it has.
struct Strangers {
    std::vector<network::Socket> unclosed;
    std::size_t closed = 0;

    void call(const std::string& address, ByteView first_bytes = {}) {
        unclosed.push_back(network::connect_tcp(address));
        if (!first_bytes.empty()) {
            EXPECT_EQ(::send(unclosed.back().fd(), first_bytes.data(), first_bytes.size(), MSG_NOSIGNAL),
                      static_cast<ssize_t>(first_bytes.size()));
        }
    }
    // Lets go of the connections the listener closed.
    std::size_t sweep() {
        closed += std::erase_if(unclosed, closed_by_listener);
        return unclosed.size();
    }
    // Until the listener closes one of them, at most `slice`.
    void wait_for_a_close(std::chrono::milliseconds slice) const {
        std::vector<pollfd> fds;
        for (const auto& s : unclosed) fds.push_back({s.fd(), POLLIN, 0});
        ::poll(fds.data(), fds.size(), static_cast<int>(slice.count()));
    }
};

// Callers that stall hold only caller slots, and each newcomer cuts one that
// came least far: fifty that send half a first frame, then a flood of
// several hundred idle ones while a granted device syncs again and again,
// and every sync goes through. The strangers' failures are recorded, and a
// later success leaves the record.
TEST_F(LanListener, StallingStrangersNeverKeepAGrantedDeviceOut) {
    start_lan_listener(b_, 0);
    const std::string address = dial_address(*b_);
    const std::uint8_t half_frame[4 + 32] = {0, 0, 0, 64};
    Strangers strangers;
    for (int i = 0; i < 50; ++i) strangers.call(address, half_frame);
    // Each caller past the eighth cut one: the listener has taken them all.
    wait_for([&] {
        strangers.sweep();
        return strangers.closed >= 50 - kCallerSlots;
    });
    EXPECT_EQ(b_->slot<session_network::AnsweringSlots>().placed(), 0u);

    // The flood keeps a few callers waiting for the listener, well within
    // what the kernel queues for it, and goes on until it has made several
    // hundred calls and the syncs are done (at most 2,000 calls, a minute).
    constexpr std::size_t kFlood = 400, kMostFlood = 2000, kWaiting = 16;
    std::atomic<std::size_t> syncs{0};
    std::atomic<bool> flooded{false};
    std::size_t flood_calls = 0;
    std::thread flood([&] {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while ((flood_calls < kFlood || syncs.load() < 3) && flood_calls < kMostFlood &&
               std::chrono::steady_clock::now() < limit) {
            if (strangers.sweep() < kCallerSlots + kWaiting) {
                strangers.call(address);
                ++flood_calls;
            } else {
                strangers.wait_for_a_close(std::chrono::milliseconds(50));
            }
        }
        flooded.store(true);
    });
    std::vector<std::string> results;
    while (results.size() < 3 || !flooded.load()) {
        results.push_back(sync_through(*b_, *b_));
        ++syncs;
    }
    flood.join();
    EXPECT_GE(flood_calls, kFlood) << "the listener stopped taking callers";
    for (const std::string& r : results) {
        EXPECT_EQ(r.size(), 64u) << r;
    }

    strangers.unclosed.clear();
    wait_for([&] { return b_->slot<session_network::AnsweringSlots>().taken() == 0; });
    const auto failure = diagnostic(*b_);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(sync_through(*b_, *b_).size(), 64u);
    wait_for([&] { return b_->slot<session_network::AnsweringSlots>().taken() == 0; });
    EXPECT_EQ(hash_of(*a_), hash_of(*b_));
    EXPECT_EQ(diagnostic(*b_), failure);
}

// Eight strangers finish the handshake with keys no grant here names and
// send a maximal message each, a sync whose grant (another device's) comes
// after 8 MiB of inventory: none of it is held as a tree, so the answering
// side grows by what it must read, not by a tree of it.
TEST_F(LanListener, StrangersWithMaximalMessagesTakeBoundedMemory) {
    start_lan_listener(b_, 0);
    const std::string address = dial_address(*b_);
    std::string grant;
    {
        store::Store a = store_of(*a_);
        grant = json::to_compact(store::own_device_grant(a));
    }
    const std::string head = R"({"type":"sync","inventory":[0)";
    const std::string tail = R"(],"protocol":"korvale/mesh/15","grant":)" + grant + "}";
    const std::size_t total = network::kMaxMessageSize;
    // head, then ",0" over and over (a space where one byte is left), then tail.
    auto byte_at = [&](std::size_t i) -> char {
        if (i < head.size()) return head[i];
        if (i >= total - tail.size()) return tail[i - (total - tail.size())];
        const std::size_t j = i - head.size();
        if (i + 1 == total - tail.size() && j % 2 == 0) return ' ';
        return j % 2 == 0 ? ',' : '0';
    };

    testing_support::PeakHeap heap;
    std::vector<std::string> replies(8);
    std::vector<std::thread> strangers;
    for (std::size_t k = 0; k < replies.size(); ++k) {
        strangers.emplace_back([&, k] {
            replies[k] = error_of([&] {
                network::NoiseSession session = network::dial_noise_session(
                    network::dial_tcp_sync(address), crypto::generate_secret_hex(), std::nullopt, {});
                std::uint8_t length[4];
                network::put_frame_length(length, total);
                network::write_noise_record(session, length);
                std::string chunk;
                for (std::size_t at = 0; at < total; at += network::kMessageChunk) {
                    chunk.clear();
                    for (std::size_t i = at; i < std::min(total, at + network::kMessageChunk); ++i)
                        chunk.push_back(byte_at(i));
                    network::write_noise_record(session, as_bytes(chunk));
                }
                network::read_message_text(session);
            });
        });
    }
    for (auto& t : strangers) t.join();
    wait_for([&] { return b_->slot<session_network::AnsweringSlots>().taken() == 0; });
    const std::size_t growth = heap.growth();

    for (const auto& reply : replies) {
        EXPECT_EQ(reply, "no error");
    }
    EXPECT_EQ(diagnostic(*b_), "transport key does not match device grant");
    EXPECT_LE(growth, 100'000'000u) << "grew by " << growth << " bytes";
}

// Calls cut at random points of their connection: each answering session
// ends and gives its slot back, and the next whole sync brings both sides
// to one state hash.
TEST_F(LanListener, CutCallsEndTheirSessionsAndTheNextSyncRepairs) {
    const std::uint32_t seed = testing_support::test_seed("KORVALE_SYNC_CUT_SEED");
    SCOPED_TRACE("KORVALE_SYNC_CUT_SEED=" + std::to_string(seed));
    std::mt19937 rng(seed);
    start_lan_listener(b_, 0);
    ASSERT_EQ(sync_through(*b_, *b_).size(), 64u);
    for (int point = 0; point < 8; ++point) {
        {
            store::Store a = store_of(*a_), b = store_of(*b_);
            logbooks::write_qso_change(a, new_uuid_v4(), model::put_change(store::testing::sample_qso(point)), {});
            logbooks::write_qso_change(b, new_uuid_v4(), model::put_change(store::testing::sample_qso(point)), {});
        }
        // Such a round carries some 7,500 bytes.
        const std::size_t cut = std::uniform_int_distribution<std::size_t>(0, 6500)(rng);
        SCOPED_TRACE("cut after byte " + std::to_string(cut));
        b_->connection_state().with([](ConnectionState& c) { c.connection_diagnostic.reset(); });
        EXPECT_EQ(sync_through(*b_, *b_, cut), "Connection reset by peer (os error 104)");
        // A call cut early may end on a's side before b has even accepted it,
        // so the free slots alone do not say b is done with it.
        wait_for(
            [&] { return b_->slot<session_network::AnsweringSlots>().taken() == 0 && diagnostic(*b_).has_value(); });
        EXPECT_EQ(sync_through(*b_, *b_).size(), 64u);
        wait_for([&] { return b_->slot<session_network::AnsweringSlots>().taken() == 0; });
        EXPECT_EQ(hash_of(*a_), hash_of(*b_));
    }
}

// c, another logbook open on b's computer, listens; a call for b's
// collection is answered by b and recorded there, or refused when b has
// its local network off.
TEST_F(LanListener, CallForAnotherOpenLogbookIsHandedOver) {
    { logbooks::init_store(dir_ / "c", "other", true, storage_.store); }
    c_ = open_session("c");
    auto entries = std::make_shared<logbooks::LogbookSlots>(std::string("logbooks unavailable"));
    entries->with([&](std::vector<logbooks::LogbookSlot>& slots) { slots.push_back({"b", b_, nullptr}); });
    auto active = std::make_shared<logbooks::ActiveLogbook>();
    active->write("c");
    c_->store_session_hook(std::make_shared<logbooks::OtherLogbooks>(entries, active));
    start_lan_listener(c_, 0);

    const std::string hash = sync_through(*c_, *b_);
    wait_for([&] { return c_->slot<session_network::AnsweringSlots>().taken() == 0; });
    EXPECT_EQ(hash, hash_of(*b_));
    EXPECT_EQ(hash_of(*a_), hash_of(*b_));

    struct Case {
        std::string preferences;
        bool answered;
    };
    const Case cases[] = {
        {R"({"enabled":true,"lan":false,"version":0})", true},
        {R"({"enabled":true,"lan":false,"version":1})", false},
        {R"({"enabled":false})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preferences);
        {
            store::Store b = store_of(*b_);
            store::put_meta_json(b.connection, store::meta_key::sync_preferences, c.preferences);
        }
        b_->connection_state().with([](ConnectionState& s) { s.connection_diagnostic.reset(); });
        const std::string result = sync_through(*c_, *b_);
        wait_for([&] { return c_->slot<session_network::AnsweringSlots>().taken() == 0; });
        EXPECT_EQ(result.size() == 64, c.answered) << result;
        EXPECT_EQ(diagnostic(*b_),
                  c.answered ? std::nullopt : std::optional<std::string>("the local network is off in this logbook"));
        EXPECT_EQ(diagnostic(*c_), std::nullopt);
    }
}

}  // namespace
}  // namespace korvale::session
