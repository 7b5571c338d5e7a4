// Verifying a whole logbook of 100,000 signed events, beside the raw
// Ed25519 verification of the same signatures, on one thread and on all.
// The parallel cases report `cpu_share`: the CPU time of all threads over
// wall time times the cores the process may run on (goal: 0.7 or more).
#include <benchmark/benchmark.h>
#include <sched.h>
#include <sodium.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>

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
    // Built once, on the first call, then shared by the event-set and the raw cases, so both
    // verify the same signatures.
    static const testing::Logbook book = [] {
        testing::Logbook b;
        for (int d = 0; d < 4; ++d) b.add_device("dev" + std::to_string(d));
        std::vector<std::pair<Uuid, std::string>> heads;
        std::size_t next_edit = 0;
        for (int i = 0; i < kEvents; ++i) {
            const std::size_t dev = static_cast<std::size_t>(i % 4);
            // Remainders 0, 1 and 2 create, 3 and 4 edit: 60,000 creations and 40,000 edits. The
            // empty check keeps the modulo below from dividing by zero.
            if (i % 5 < 3 || heads.empty()) {
                Uuid qso = new_uuid_v4();
                auto made = b.append(dev, EventType::qso_created, qso, model::put_change(testing::sample_qso(i)));
                heads.emplace_back(qso, made.digest);
            } else {
                // Edits walk the contacts in creation order. Event 3 edits the contact of event 0,
                // from device 3 instead of device 0. Creations outnumber edits, so next_edit stays
                // below heads.size() and no contact is edited twice.
                auto& [qso, head] = heads[next_edit++ % heads.size()];
                auto made =
                    b.append(dev, EventType::qso_updated, qso, model::put_change(testing::sample_qso(i + 1)), {head});
                // head is a reference into heads, so this records the edit as the contact's newest
                // event, the parent for a later edit.
                head = made.digest;
            }
        }
        return b;
    }();
    return book;
}

// RUSAGE_SELF sums user and system time over all threads of the process, so worker threads count
// as well as the caller.
double process_cpu_seconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(u.ru_utime) + seconds(u.ru_stime);
}

// Counts the cores in the affinity mask, not those of the machine, so a run pinned to 4 of 16
// cores is divided by 4. If the mask can't be read the answer is 1; it is never 0, as report()
// divides by it.
unsigned allowed_cores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
}

// Times the loop body's CPU use beside its wall time, setup excluded.
class CpuShare {
public:
    // Subtracting here and adding in stop() leaves the difference: 5.0 s at start and 7.5 s at
    // stop add 2.5 s. Calls must come in pairs; between them cpu_ holds a partial value.
    void start() {
        cpu_ -= process_cpu_seconds();
        started_ = std::chrono::steady_clock::now();
    }
    void stop() {
        cpu_ += process_cpu_seconds();
        wall_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    }
    // 12 CPU seconds over 2 s of wall time on 8 cores give 12 / 16 = 0.75. With no measured time
    // the counter is left out, which avoids a division by zero.
    void report(benchmark::State& state) const {
        if (wall_ > 0) state.counters["cpu_share"] = cpu_ / (wall_ * allowed_cores());
    }

private:
    double cpu_ = 0, wall_ = 0;
    std::chrono::steady_clock::time_point started_;
};

void run_verify(benchmark::State& state, const Parallelism& p) {
    // Fetched before the loop, so building and signing the logbook stays out of the timing.
    const auto& book = logbook();
    CpuShare share;
    for (auto _ : state) {
        share.start();
        auto result = verify_event_set(book.context(), book.set, nullptr, p);
        benchmark::DoNotOptimize(result.nodes.data());
        // result is destroyed after this, at the end of the loop body, so freeing it counts in the
        // benchmark's own time but not in cpu_share.
        share.stop();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kEvents);
    state.counters["threads"] = p.threads;
    share.report(state);
}

// UseRealTime bases the rates on wall time. The default, the main thread's CPU time, would miss
// work done by other threads and flatter the parallel case.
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
            // Rebuilds the bytes the signature covers, so that the timed loop does no JSON or hex
            // work.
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
    // libsodium has to be initialised before its other functions are used, here also before they
    // run on several threads.
    ensure_sodium();
    const auto& all = raw_signatures();
    // libsodium returns 0 for a valid signature, so the comparison turns success into 1 and
    // failure into 0.
    auto job = [](const RawSignature& r) {
        return crypto_sign_verify_detached(r.signature.data(), reinterpret_cast<const unsigned char*>(r.message.data()),
                                           r.message.size(), r.key.data()) == 0;
    };
    CpuShare share;
    for (auto _ : state) {
        share.start();
        // The results are char, not bool, because a std::vector<bool> packs its elements into bits
        // and has no data() for the call below.
        auto ok = parallel_chunks<RawSignature, char>(all, job, nullptr, p);
        share.stop();
        // Looks for failures after stop(), so the scan stays out of cpu_share. A single 0 marks
        // the whole run as failed, since its time would not be that of 100,000 good verifications.
        if (std::count(ok.begin(), ok.end(), 0) != 0) state.SkipWithError("a signature failed");
        benchmark::DoNotOptimize(ok.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kEvents);
    state.counters["threads"] = p.threads;
    share.report(state);
}

void BM_Ed25519VerifyRaw_Sequential(benchmark::State& state) { run_raw(state, Parallelism::sequential()); }
BENCHMARK(BM_Ed25519VerifyRaw_Sequential)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_Ed25519VerifyRaw_Parallel(benchmark::State& state) { run_raw(state, Parallelism{}); }
BENCHMARK(BM_Ed25519VerifyRaw_Parallel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
