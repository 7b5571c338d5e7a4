// The workers of one sync, with rounds replaced by a script: how peers are
// shared out, which addresses are tried and what each peer's result says.
#include "sync/workers.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "base/messages.hpp"
#include "logbooks/support/empty_store.hpp"
#include "store/support/identity_store.hpp"
#include "store/support/logbook.hpp"
#include "store/support/temp_folder.hpp"

namespace korvale::sync {
namespace {

// The callbacks in work_ capture the fixture and write to its members, so a test can run the
// workers and then compare results with what the callbacks saw. A test that needs other behaviour
// replaces one callback and keeps the rest.
class SyncWorkers : public ::testing::Test {
protected:
    void SetUp() override {
        logbooks::testing::empty_store(dir_ / "book", book_.context(), storage_.store);
        // Each call opens a fresh connection to the one logbook made above, so callers on
        // different threads do not share a connection through this callback.
        work_.open_store = [this] {
            return store::Store{storage_.store,
                                store::open_connection(dir_ / "book" / std::string(logbooks::kDatabaseFile),
                                                       store::Connection::Mode::read_write)};
        };
        // Addresses starting with "bad" refuse the round.
        work_.round = [this](store::Store&, const Uuid&, std::string_view address, TransportKind transport) {
            // sync_peers may call this from several threads at once, and neither the vector nor
            // the set can take concurrent inserts.
            std::lock_guard lock(mutex_);
            // Noted before the refusal below, so tried_ counts failed rounds as well as successful
            // ones.
            tried_.emplace_back(address, transport);
            threads_.insert(std::this_thread::get_id());
            // For "bad:1" over TCP the text comes out as "direct-tcp route to bad:1 failed:
            // Connection refused (os error 111)", which the address cases compare in full.
            if (address.starts_with("bad"))
                throw sync_route_error(transport, address, Error("Connection refused (os error 111)"));
            return std::string("hash");
        };
        work_.record_outcome = [this](const Uuid& device, bool ok, const std::optional<std::string>& error) {
            std::lock_guard lock(mutex_);
            // The error is dereferenced whenever ok is false, so a failure has to arrive with a
            // text. A second outcome for the same device would replace the first.
            recorded_[device] = ok ? "ok" : *error;
        };
    }

    store::testing::TempFolder dir_;
    store::testing::MemoryIdentities storage_;
    store::testing::Logbook book_;
    SyncWork work_;
    // Guards tried_, threads_ and recorded_. The tests read these without it, but only after the
    // call under test has returned.
    std::mutex mutex_;
    std::vector<std::pair<std::string, TransportKind>> tried_;
    std::set<std::thread::id> threads_;
    std::map<Uuid, std::string> recorded_;
};

TEST_F(SyncWorkers, SixPeersOverFourWorkersEachGetOneResult) {
    // With no peers the answer is an empty list and no round is run.
    EXPECT_TRUE(sync_peers(work_).empty());
    EXPECT_TRUE(tried_.empty());

    for (int i = 0; i < 6; ++i) work_.peers.push_back({new_uuid_v4(), {fmt::format("10.0.0.{}:7357", i)}});
    const auto results = sync_peers(work_);
    ASSERT_EQ(results.size(), 6u);
    // Results come back in the order of work_.peers, each with its index, whichever worker handled
    // the peer.
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(results[i], (PeerSyncResult{i, std::nullopt, work_.peers[i].device, true}));
    EXPECT_EQ(tried_.size(), 6u);
    // Only an upper bound can be checked: rounds here end at once, so a quick worker may take
    // several peers before another gets one.
    EXPECT_LE(threads_.size(), kSyncWorkers);
    EXPECT_EQ(recorded_.size(), 6u);
}

// Addresses in order until one round succeeds; every failed attempt's
// whole text when none does.
TEST_F(SyncWorkers, AddressesTriedInOrder) {
    const std::string route = "p2p:abc";
    bool endpoint_up = false;
    // Captures endpoint_up by reference, so the flag set after the cases brings the endpoint up
    // without a new callback.
    work_.p2p_endpoint = [&] {
        if (!endpoint_up) throw Error("p2p endpoint unavailable");
    };
    // rounds counts calls of work_.round, not addresses. With the endpoint down, a p2p address
    // fails before its round, so {route, "bad:3"} gives two error texts but one round.
    struct Case {
        std::vector<std::string> addresses;
        std::optional<std::string> error;
        std::size_t rounds;
    } cases[] = {
        {{}, "no route to this device", 0},
        {{"bad:1", "10.0.0.1:7357"}, std::nullopt, 2},
        {{"bad:1", "bad:2"},
         "direct-tcp route to bad:1 failed: Connection refused (os error 111) \u00b7 "
         "direct-tcp route to bad:2 failed: Connection refused (os error 111)",
         2},
        {{route, "10.0.0.1:7357"}, std::nullopt, 1},  // the endpoint's failure is the first attempt's
        {{route, "bad:3"},
         "p2p endpoint unavailable \u00b7 direct-tcp route to bad:3 failed: Connection refused (os error 111)",
         1},
    };
    for (const auto& c : cases) {
        work_.peers = {{new_uuid_v4(), c.addresses}};
        // The position in peers stays in work_ between calls, so it goes back to 0 whenever a new
        // list is set.
        work_.next = 0;
        tried_.clear();
        // Called directly, the worker runs on the test's own thread, which makes the order of
        // attempts predictable.
        const auto results = sync_worker_thread(work_);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].error, c.error);
        EXPECT_EQ(results[0].ok, !c.error);
        EXPECT_EQ(tried_.size(), c.rounds);
        // The recorded outcome has the same joined text as the result. recorded_ is not cleared
        // between cases; the new device id keeps them apart.
        EXPECT_EQ(recorded_[work_.peers[0].device], c.error.value_or("ok"));
    }
    endpoint_up = true;
    work_.peers = {{new_uuid_v4(), {route}}};
    work_.next = 0;
    tried_.clear();
    EXPECT_TRUE(sync_worker_thread(work_).at(0).ok);
    EXPECT_EQ(tried_.at(0).second, TransportKind::p2p);

    // A store that cannot be opened is the peer's outcome; the worker goes on.
    work_.open_store = []() -> store::Store { throw Error("unable to open database file"); };
    // Two peers are needed: a result for the second shows that the first failure did not stop the
    // worker.
    work_.peers = {{new_uuid_v4(), {"10.0.0.1:7357"}}, {new_uuid_v4(), {"10.0.0.2:7357"}}};
    work_.next = 0;
    const auto results = sync_worker_thread(work_);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[1].error, "unable to open database file");
}

// A round that ends with the states apart runs again on the same address,
// up to three rounds in all; any other failure is not run again.
TEST_F(SyncWorkers, RoundsEndingApartRunAgain) {
    const std::string apart = "peer acknowledgement differs from local durable state; retry synchronization";
    int rounds = 0, apart_rounds = 0;
    // Replaces the fixture's round and takes no lock, since this test only runs the worker on its
    // own thread.
    work_.round = [&](store::Store&, const Uuid&, std::string_view address, TransportKind) {
        ++rounds;
        if (address.starts_with("bad")) throw Error("Connection refused (os error 111)");
        // rounds is already incremented here. With apart_rounds = 2, rounds 1 and 2 throw and
        // round 3 succeeds. kStatesApart marks the error as one to run again; the refusal above
        // lacks it.
        if (rounds <= apart_rounds) throw Error(apart, kStatesApart);
        return std::string("hash");
    };
    // In the fifth case the first address uses up rounds 1 to 3; round 4, on the second address,
    // no longer satisfies 4 <= 3 and succeeds.
    struct Case {
        int apart_rounds;
        std::vector<std::string> addresses;
        std::optional<std::string> error;
        int rounds;
    } cases[] = {
        {0, {"10.0.0.1:7357"}, std::nullopt, 1},
        {1, {"10.0.0.1:7357"}, std::nullopt, 2},
        {2, {"10.0.0.1:7357"}, std::nullopt, 3},
        {3, {"10.0.0.1:7357"}, apart, 3},
        {3, {"10.0.0.1:7357", "10.0.0.2:7357"}, std::nullopt, 4},  // the next address starts afresh
        {0, {"bad:1"}, "Connection refused (os error 111)", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.apart_rounds);
        rounds = 0;
        apart_rounds = c.apart_rounds;
        work_.peers = {{new_uuid_v4(), c.addresses}};
        work_.next = 0;
        const auto results = sync_worker_thread(work_);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].error, c.error);
        EXPECT_EQ(rounds, c.rounds);
    }
}

// A worker that ends abnormally fails the whole sync; no results are given.
TEST_F(SyncWorkers, AWorkerEndingAbnormallyInterruptsTheSync) {
    // The text expected below is the one for language 1. The setting outlives the test, so it is
    // put back to 0 at the end.
    set_message_language(1);
    for (int i = 0; i < 3; ++i) work_.peers.push_back({new_uuid_v4(), {fmt::format("10.0.0.{}:7357", i)}});
    // Unlike an error from open_store or round, one thrown while recording an outcome does not
    // become a peer's result: it ends the worker.
    work_.record_outcome = [](const Uuid&, bool, const std::optional<std::string>&) { throw Error("status lost"); };
    try {
        sync_peers(work_);
        // Reached only if sync_peers returns instead of throwing.
        ADD_FAILURE() << "the sync went on";
    } catch (const Error& e) {
        EXPECT_EQ(e.full_text(), "synchronisation was interrupted: status lost");
    }
    set_message_language(0);
}

}  // namespace
}  // namespace korvale::sync
