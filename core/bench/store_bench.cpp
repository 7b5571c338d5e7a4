// Verifying a whole logbook of 100,000 signed events, beside the raw
// Ed25519 verification of the same signatures, on one thread and on all.
#include <benchmark/benchmark.h>
#include <sodium.h>

#include <algorithm>

#include "base/encoding.hpp"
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
                auto made =
                    b.append(dev, EventType::qso_updated, qso, model::put_change(testing::sample_qso(i + 1)), {head});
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
    state.counters["threads"] = p.threads;
}

void BM_VerifyEventSet_Sequential(benchmark::State& state) { run_verify(state, Parallelism::sequential()); }
BENCHMARK(BM_VerifyEventSet_Sequential)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_VerifyEventSet_Parallel(benchmark::State& state) { run_verify(state, Parallelism{}); }
BENCHMARK(BM_VerifyEventSet_Parallel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The floor under the event-set pass: libsodium's verification alone of
// the same signed messages, keys and signatures, decoded beforehand.
struct RawSignature {
    std::string message;  // tag, 0x00, canonical body
    crypto::PublicKey key{};
    crypto::Signature signature{};
};

const std::vector<RawSignature>& raw_signatures() {
    static const std::vector<RawSignature> all = [] {
        std::vector<RawSignature> out;
        out.reserve(kEvents);
        for (const SignedEvent& e : logbook().set.events) {
            RawSignature r;
            r.message = crypto::signing_message(crypto::tag::event, json::to_canonical(e.body));
            r.key = crypto::parse_public_key(e.signer);
            auto bytes = hex_decode(e.signature);
            std::copy(bytes->begin(), bytes->end(), r.signature.begin());
            out.push_back(std::move(r));
        }
        return out;
    }();
    return all;
}

void run_raw(benchmark::State& state, const Parallelism& p) {
    ensure_sodium();
    const auto& all = raw_signatures();
    auto job = [](const RawSignature& r) {
        return crypto_sign_verify_detached(r.signature.data(), reinterpret_cast<const unsigned char*>(r.message.data()),
                                           r.message.size(), r.key.data()) == 0;
    };
    for (auto _ : state) {
        auto ok = parallel_chunks<RawSignature, char>(all, job, nullptr, p);
        if (std::count(ok.begin(), ok.end(), 0) != 0) state.SkipWithError("a signature failed");
        benchmark::DoNotOptimize(ok.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kEvents);
    state.counters["threads"] = p.threads;
}

void BM_Ed25519VerifyRaw_Sequential(benchmark::State& state) { run_raw(state, Parallelism::sequential()); }
BENCHMARK(BM_Ed25519VerifyRaw_Sequential)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_Ed25519VerifyRaw_Parallel(benchmark::State& state) { run_raw(state, Parallelism{}); }
BENCHMARK(BM_Ed25519VerifyRaw_Parallel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
