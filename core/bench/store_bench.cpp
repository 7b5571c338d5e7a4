// Verifying a whole logbook of 100,000 signed events, beside the raw
// Ed25519 verification rate of the same machine.
#include <benchmark/benchmark.h>
#include <sodium.h>

#include <thread>

#include "base/sodium_init.hpp"
#include "store/support/logbook.hpp"
#include "store/verify.hpp"

namespace {

using namespace korvale;
using namespace korvale::store;

constexpr int kEvents = 100'000;

// Four devices; three of every five events create a contact, the other two
// edit one of the contacts created before.
const testing::Logbook& logbook() {
    static const testing::Logbook book = [] {
        testing::Logbook b;
        for (int d = 0; d < 4; ++d) b.add_device("dev" + std::to_string(d));
        std::vector<std::pair<Uuid, std::string>> heads;
        std::size_t next_edit = 0;
        for (int i = 0; i < kEvents; ++i) {
            const std::size_t dev = static_cast<std::size_t>(i % 4);
            if (i % 5 < 3 || heads.empty()) {
                Uuid qso = new_uuid_v4();
                auto made = b.append(dev, EventType::qso_created, qso, model::put_change(testing::sample_qso(i)));
                heads.emplace_back(qso, made.digest);
            } else {
                auto& [qso, head] = heads[next_edit++ % heads.size()];
                auto made = b.append(dev, EventType::qso_updated, qso, model::put_change(testing::sample_qso(i + 1)),
                                     {head});
                head = made.digest;
            }
        }
        return b;
    }();
    return book;
}

void run_verify(benchmark::State& state, const Parallelism& p) {
    const auto& book = logbook();
    for (auto _ : state) {
        auto result = verify_event_set(book.context(), book.set, nullptr, p);
        benchmark::DoNotOptimize(result.nodes.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kEvents);
}

void BM_VerifyEventSet_Sequential(benchmark::State& state) { run_verify(state, Parallelism::sequential()); }
BENCHMARK(BM_VerifyEventSet_Sequential)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_VerifyEventSet_Parallel(benchmark::State& state) { run_verify(state, Parallelism{}); }
BENCHMARK(BM_VerifyEventSet_Parallel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// libsodium's verification of one event-sized message, on one thread.
void BM_Ed25519VerifyRaw(benchmark::State& state) {
    ensure_sodium();
    unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES], sig[crypto_sign_BYTES];
    crypto_sign_keypair(pk, sk);
    const std::string message = json::to_canonical(logbook().set.events.front().body);
    const auto* m = reinterpret_cast<const unsigned char*>(message.data());
    crypto_sign_detached(sig, nullptr, m, message.size(), sk);
    for (auto _ : state) benchmark::DoNotOptimize(crypto_sign_verify_detached(sig, m, message.size(), pk));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
    state.counters["threads_available"] = std::thread::hardware_concurrency();
}
BENCHMARK(BM_Ed25519VerifyRaw);

}  // namespace
