// Sync rounds with a peer process that is killed with SIGKILL at random
// points of the round, on either side of it: both stores keep only whole
// deltas, and the next complete round brings them to one state hash.
// KORVALE_SYNC_KILL_SEED fixes the seed of the kill points.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "logbooks/apply.hpp"
#include "logbooks/batches.hpp"
#include "logbooks/store.hpp"
#include "network/tcp.hpp"
#include "store/authorize.hpp"
#include "store/support/logbook.hpp"
#include "store/support/temp_folder.hpp"
#include "support/error_of.hpp"
#include "support/paths.hpp"
#include "support/peer_process.hpp"
#include "support/secret_service.hpp"
#include "support/test_seed.hpp"
#include "sync/answer.hpp"
#include "sync/round.hpp"
#include "sync/support/member_pair.hpp"

namespace korvale::sync {
namespace {

using testing_support::PeerProcess;

// Rounds killed, and rounds tried at most: a kill that comes after the
// round has ended finds the peer gone by itself.
constexpr int kKillPoints = 24, kTries = 60;
// Each side adds this many before the first complete round and again at every kill point, so the
// byte count measured on the first is a fair range for the later kill offsets.
constexpr int kContactsPerPoint = 12;

// Both folders live through the whole test, and each point builds on the stores the last one left.
// The helpers open a store for one task and close it on return; during a round this process opens
// only here_, and the peer program works on there_.
class KilledRounds : public testing_support::SecretServiceTest {
protected:
    // The base class may skip or fail, and then nothing after it may run. identities_ has to be
    // set before open(), which passes it on with every store.
    void SetUp() override {
        SecretServiceTest::SetUp();
        if (IsSkipped() || HasFailure()) return;
        identities_ = platform::system_identity_store();
        peer_ = testing::found_member_pair(here_, there_, identities_);
        store::Store s = open(here_);
        own_ = store::load_identity(s.connection).device.id;
    }
    store::Store open(const std::filesystem::path& folder) { return logbooks::open_store(folder, identities_); }

    // made_ runs on across calls and folders, so no two contacts get the same number: the first
    // call makes 101 to 112, the next 113 to 124.
    void add_contacts(const std::filesystem::path& folder) {
        store::Store s = open(folder);
        std::vector<model::Qso> contacts;
        for (int i = 0; i < kContactsPerPoint; ++i) contacts.push_back(store::testing::sample_qso(++made_));
        logbooks::import_qsos_batch(s, std::move(contacts), nullptr);
    }
    std::int64_t events_in(const std::filesystem::path& folder) {
        store::Store s = open(folder);
        store::Statement st(s.connection, "SELECT count(*) FROM events");
        st.step();
        return st.integer(0);
    }
    // SQLite answers with the single row "ok" for a sound database and with rows of problems
    // otherwise, so the first row is enough to tell.
    std::string integrity(const std::filesystem::path& folder) {
        store::Store s = open(folder);
        store::Statement st(s.connection, "PRAGMA integrity_check");
        st.step();
        return st.text(0);
    }
    std::string hash_of(const std::filesystem::path& folder) {
        store::Store s = open(folder);
        return logbooks::sync_state_hash(s);
    }

    struct Outcome {
        std::string here;  // this side's hash, or its error
        PeerProcess::Ended peer;
    };
    // One round between this process (folder here_) and the peer program
    // (folder there_), which answers or dials; `kill` holds its kill options.
    Outcome round(bool peer_answers, const std::vector<std::string>& kill) {
        Outcome o;
        if (peer_answers) {
            std::vector<std::string> args{"answer", there_.string()};
            args.insert(args.end(), kill.begin(), kill.end());
            PeerProcess peer(testing_support::built_program(KORVALE_SYNC_PEER), args);
            const std::string listening = peer.line();
            // A peer that ends before it listens gives no port to call, so the round stops here
            // with the line it did print in place of a hash.
            if (listening.rfind("listening ", 0) != 0) return {"peer did not listen: " + listening, peer.end()};
            store::Store s = open(here_);
            o.here = testing_support::error_of([&] {
                // The prefix "listening " is 10 characters long, so the line "listening 40123"
                // leaves the port 40123.
                o.here = sync_with_peer(s, peer_, "127.0.0.1:" + listening.substr(10), TransportKind::direct_tcp);
            });
            if (o.here == "no error") o.here = logbooks::sync_state_hash(s);
            o.peer = peer.end();
            return o;
        }
        // Port 0 lets the system choose a free port. The socket listens before the peer starts, so
        // a call that comes ahead of accept_tcp waits in the queue instead of being refused.
        const network::Socket listener = network::listen_tcp("127.0.0.1:0");
        std::vector<std::string> args{"dial", there_.string(), std::to_string(network::local_port(listener)),
                                      own_.to_string()};
        args.insert(args.end(), kill.begin(), kill.end());
        PeerProcess peer(testing_support::built_program(KORVALE_SYNC_PEER), args);
        store::Store s = open(here_);
        o.here = testing_support::error_of([&] {
            // The wait is bounded, for the peer may be gone before it calls; the empty result then
            // becomes the error text in o.here.
            auto accepted = network::accept_tcp(listener, std::chrono::seconds(30));
            if (!accepted) throw Error("nobody called");
            respond_session(
                s, std::make_unique<network::PrefixedTcpSession>(network::read_first_frame_route(std::move(*accepted))),
                {});
        });
        if (o.here == "no error") o.here = logbooks::sync_state_hash(s);
        o.peer = peer.end();
        return o;
    }

    store::testing::TempFolder dir_;
    const std::filesystem::path here_ = dir_ / "here", there_ = dir_ / "there";
    std::shared_ptr<platform::IdentityStore> identities_;
    Uuid peer_, own_;
    int made_ = 100;
};

TEST_F(KilledRounds, EveryKillLeavesWholeDeltasAndTheNextRoundRepairs) {
    const std::uint32_t seed = testing_support::test_seed("KORVALE_SYNC_KILL_SEED");
    SCOPED_TRACE("KORVALE_SYNC_KILL_SEED=" + std::to_string(seed));
    std::cout << "kill points from KORVALE_SYNC_KILL_SEED=" << seed << std::endl;
    std::mt19937 rng(seed);

    // A complete round first: what one point's round carries.
    add_contacts(here_);
    add_contacts(there_);
    const Outcome first = round(true, {});
    ASSERT_EQ(first.peer.last.rfind("ok ", 0), 0u) << first.peer.last << " / " << first.here;
    const std::size_t wire = std::stoull(testing_support::value_of(first.peer.last, "wire"));
    // wire - 1 is the upper end of the range drawn for each kill, and in an unsigned type it would
    // wrap round at zero.
    ASSERT_GT(wire, 0u);

    int killed = 0;
    for (int point = 0; killed < kKillPoints && point < kTries; ++point) {
        const bool peer_answers = point % 2 == 0;
        const std::size_t after = std::uniform_int_distribution<std::size_t>(0, wire - 1)(rng);
        // Up to 3 ms more, so that a kill can also fall in the work that follows a byte, not just
        // at the byte itself.
        const long delay = std::uniform_int_distribution<long>(0, 3000)(rng);
        SCOPED_TRACE("point " + std::to_string(point) + (peer_answers ? ", peer answers" : ", peer dials") +
                     ", killed " + std::to_string(delay) + " us after byte " + std::to_string(after));
        const std::int64_t here_start = events_in(here_), there_start = events_in(there_);
        add_contacts(here_);
        add_contacts(there_);
        const std::int64_t here_before = events_in(here_), there_before = events_in(there_);
        const std::int64_t here_new = here_before - here_start, there_new = there_before - there_start;

        const Outcome cut =
            round(peer_answers, {"--kill-after", std::to_string(after), "--kill-delay", std::to_string(delay)});
        killed += cut.peer.killed;
        // Each side holds the other's new contacts whole or not at all.
        const std::set<std::int64_t> here_may{here_before, here_before + there_new};
        // The sets rest on both stores being equal when the point starts. With 40 events on each
        // side and 12 new ones on each, both hold 52 before the round, so either may hold 52 or 64
        // after it; 58 would be part of a delta.
        const std::set<std::int64_t> there_may{there_before, there_before + here_new};
        EXPECT_TRUE(here_may.contains(events_in(here_))) << cut.here;
        EXPECT_TRUE(there_may.contains(events_in(there_))) << cut.peer.last;
        EXPECT_EQ(integrity(here_), "ok");
        EXPECT_EQ(integrity(there_), "ok");

        // The roles swap: the side that answered the cut round now dials. A failed repair ends the
        // test, since the next point's counts need equal stores to start from.
        const Outcome repair = round(!peer_answers, {});
        ASSERT_EQ(repair.peer.last.rfind("ok ", 0), 0u) << repair.peer.last << " / " << repair.here;
        EXPECT_EQ(repair.here, testing_support::value_of(repair.peer.last, "hash"));
        EXPECT_EQ(hash_of(here_), hash_of(there_));
        EXPECT_EQ(events_in(here_), events_in(there_));
    }
    // Fails a run whose tries were used up before enough kills landed inside a round, which would
    // otherwise pass having shown little.
    EXPECT_EQ(killed, kKillPoints);
}

}  // namespace
}  // namespace korvale::sync
