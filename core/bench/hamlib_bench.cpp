// From a frequency change on the dummy radio to the new frequency in the
// rig status the snapshot reads, beside the rig worker's poll interval: a
// change waits for the next poll, so about half the interval on average.
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "hamlib_client/rig_client.hpp"
#include "hamlib_client/rig_worker.hpp"
#include "support/hamlib_daemon.hpp"

namespace {

using namespace korvale;

void BM_RigFrequencyToSnapshot(benchmark::State& state) {
    const std::chrono::milliseconds interval(state.range(0));
    testing_support::HamlibDaemon rig("rigctld");
    Guarded<hamlib_client::rig::Status> status{std::string("rig status unavailable")};
    hamlib_client::RigContext context;
    context.poll_interval = interval;
    hamlib_client::WorkerHandle worker = hamlib_client::start_rig_poll("127.0.0.1", rig.port(), status, context);
    auto shown = [&] { return status.with([](auto& s) { return s.frequency_hz; }); };
    while (!shown()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::uint64_t hz = 7'000'000;
    long step = 0;
    for (auto _ : state) {
        hz += 1000;
        // Changes land at spread points of the poll cycle, as an operator's do.
        std::this_thread::sleep_for(interval * (++step * 7 % 12) / 12);
        const auto start = std::chrono::steady_clock::now();
        hamlib_client::tune_rig("127.0.0.1", rig.port(), hz, std::nullopt);
        while (shown() != hz) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["poll_interval_ms"] = static_cast<double>(interval.count());
}
BENCHMARK(BM_RigFrequencyToSnapshot)->Arg(1000)->Iterations(12)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
