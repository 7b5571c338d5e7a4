// A sync round that brings 1,000 new events to a second device over the
// peer-to-peer transport: through a relay (strelaysrv on loopback, started
// here) beside the same round over the direct TCP path, in the same run.
// Goal: the relayed round within 1.3x of the direct one.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "logbooks/membership.hpp"
#include "logbooks/store.hpp"
#include "logbooks/write.hpp"
#include "model/change.hpp"
#include "network/p2p_endpoint.hpp"
#include "store/authorize.hpp"
#include "store/support/identity_store.hpp"
#include "store/support/logbook.hpp"
#include "store/support/temp_folder.hpp"
#include "support/relay_server.hpp"
#include "sync/answer.hpp"
#include "sync/round.hpp"

namespace {

using namespace korvale;

constexpr std::size_t kNewEvents = 1'000;

// One device with the new events, a stored template of a second device without them, and a running
// endpoint for each. Members are destroyed in reverse order, so the endpoints go before the folder
// and the relay.
struct P2pPair {
    testing_support::Relay relay;
    store::testing::TempFolder dir;
    store::testing::MemoryIdentities storage;
    std::optional<store::Store> a;
    Uuid b_device;
    std::filesystem::path empty_b;
    std::shared_ptr<network::P2pEndpoint> ea, eb;
    std::string direct, relayed;

    P2pPair() {
        ::setenv("KORVALE_P2P_BIND", "127.0.0.1:0", 1);
        a.emplace(logbooks::init_store(dir / "a", "shack", true, storage.store));
        std::string b_secret;
        {
            // The second device is enrolled by the first and joins its collection before any event
            // is written, so its folder stays without them. The inner scope closes the store
            // before the folder is copied; its device id and transport secret are taken out first,
            // as the rounds and the endpoint need them.
            store::Store b = logbooks::init_store(dir / "empty-b", "rig", false, storage.store);
            b_device = store::load_identity(b.connection).device.id;
            const auto grants = logbooks::enroll_peer(*a, store::load_identity(b.connection).device, std::nullopt);
            logbooks::join_collection(b, store::require_context(*a), grants);
            b_secret = store::check_secure_storage(b).secrets.transport_secret.text();
        }
        empty_b = dir / "empty-b";
        for (std::size_t i = 0; i < kNewEvents; ++i)
            logbooks::write_qso_change(*a, new_uuid_v4(),
                                       model::put_change(store::testing::sample_qso(static_cast<int>(i))), {});
        const std::string a_secret(store::check_secure_storage(*a).secrets.transport_secret.text());
        eb = network::start_p2p_endpoint(b_secret, relay.url());
        ea = network::start_p2p_endpoint(a_secret, relay.url());
        direct = eb->route_address();
        // The relay address is derived from the direct one, so both lead to the same endpoint and
        // differ only in the path.
        relayed = *model::relay_route_address(direct);
    }

    // Replaces the last round's folder with a new copy of the template, so every round has the
    // same events to bring. The store of the round before must be closed by then, which holds
    // because it is local to round().
    store::Store fresh_b() {
        const auto folder = dir / "b";
        std::filesystem::remove_all(folder);
        std::filesystem::copy(empty_b, folder, std::filesystem::copy_options::recursive);
        return logbooks::open_store(folder, storage.store);
    }

    void round(const std::string& address) {
        store::Store b = fresh_b();
        std::thread answering([&] {
            try {
                // An exception that left the thread's function would end the process, so errors of
                // the answering side stop here.
                sync::respond_session(b, network::next_p2p_session(*eb), {});
            } catch (const Error&) {
                // the dialling side reports the round's failure
            }
        });
        try {
            sync::sync_with_peer(*a, b_device, address, sync::TransportKind::p2p,
                                 [&] { return network::p2p_dial_from_thread(*ea, address); });
        } catch (...) {
            // The thread must be joined before the exception goes on: it uses the local store, and
            // destroying a thread that is still joinable ends the process.
            answering.join();
            throw;
        }
        answering.join();
    }
};

P2pPair& pair() {
    // Both benchmarks use this one pair, set up on the first call and outside the measured time.
    static P2pPair p;
    return p;
}

void run_rounds(benchmark::State& state, bool through_relay) {
    P2pPair& p = pair();
    const std::string& address = through_relay ? p.relayed : p.direct;
    for (auto _ : state) {
        // The time covers the whole of round(), with the copying and opening of the fresh store,
        // on both paths alike.
        const auto start = std::chrono::steady_clock::now();
        p.round(address);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    // This is the number of events written at setup, not a count of those received.
    state.counters["events"] = static_cast<double>(kNewEvents);
}

void BM_P2pRound1000_Direct(benchmark::State& state) { run_rounds(state, false); }
// Manual time takes the seconds set in the loop, and the fixed count gives both paths ten rounds
// each.
BENCHMARK(BM_P2pRound1000_Direct)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

void BM_P2pRound1000_Relay(benchmark::State& state) { run_rounds(state, true); }
BENCHMARK(BM_P2pRound1000_Relay)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

}  // namespace
