// Reading and writing one sync delta of about 3 MiB of signed events, beside
// its floor: parsing the same bytes into a plain tree (what the reader must
// hold before it sees the tag) and reading the bundle straight from bytes.
#include <benchmark/benchmark.h>

#include "json/value.hpp"
#include "store/bundle.hpp"
#include "store/support/logbook.hpp"
#include "sync/message.hpp"

namespace {

using namespace korvale;

constexpr std::size_t kDeltaBytes = 3 * 1024 * 1024;

struct Fixture {
    sync::Message message;  // one delta
    std::size_t events = 0;
    std::string text;    // the message
    std::string bundle;  // its bundle alone
};

const Fixture& fixture() {
    static const Fixture f = [] {
        store::testing::Logbook book;
        book.add_device("dev0");
        Fixture out;
        sync::Delta delta;
        std::size_t size = 0;
        for (int i = 0; size < kDeltaBytes; ++i) {
            auto made = book.append(0, store::EventType::qso_created, new_uuid_v4(),
                                    model::put_change(store::testing::sample_qso(i)));
            size += json::to_compact(made.event).size() + 1;
            delta.bundle.events.push_back(std::move(made.event));
        }
        delta.more = true;
        out.events = delta.bundle.events.size();
        store::write_bundle_json(delta.bundle, out.bundle);
        out.message = std::move(delta);
        out.text = sync::serialize_message(out.message);
        return out;
    }();
    return f;
}

void bytes_processed(benchmark::State& state, std::size_t bytes) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["events"] = static_cast<double>(fixture().events);
}

void BM_SyncDelta_Deserialize(benchmark::State& state) {
    const auto& f = fixture();
    for (auto _ : state) {
        auto m = sync::deserialize_message(f.text);
        benchmark::DoNotOptimize(m);
    }
    bytes_processed(state, f.text.size());
}
BENCHMARK(BM_SyncDelta_Deserialize)->Unit(benchmark::kMillisecond);

// Floor: the tree of the same bytes, no records built.
void BM_SyncDelta_ParseTreeFloor(benchmark::State& state) {
    const auto& f = fixture();
    for (auto _ : state) {
        auto v = json::parse_buffered(as_bytes(f.text));
        benchmark::DoNotOptimize(v);
    }
    bytes_processed(state, f.text.size());
}
BENCHMARK(BM_SyncDelta_ParseTreeFloor)->Unit(benchmark::kMillisecond);

// Floor: the bundle's records read straight from its bytes, no tree.
void BM_SyncDelta_BundleBytesFloor(benchmark::State& state) {
    const auto& f = fixture();
    for (auto _ : state) {
        auto b = store::read_bundle_slice(as_bytes(f.bundle));
        benchmark::DoNotOptimize(b);
    }
    bytes_processed(state, f.bundle.size());
}
BENCHMARK(BM_SyncDelta_BundleBytesFloor)->Unit(benchmark::kMillisecond);

void BM_SyncDelta_Serialize(benchmark::State& state) {
    const auto& f = fixture();
    for (auto _ : state) {
        auto text = sync::serialize_message(f.message);
        benchmark::DoNotOptimize(text);
    }
    bytes_processed(state, f.text.size());
}
BENCHMARK(BM_SyncDelta_Serialize)->Unit(benchmark::kMillisecond);

// Floor: the bundle's own compact writer.
void BM_SyncDelta_BundleWriteFloor(benchmark::State& state) {
    const auto& f = fixture();
    for (auto _ : state) {
        std::string out;
        store::write_bundle_json(std::get<sync::Delta>(f.message).bundle, out);
        benchmark::DoNotOptimize(out);
    }
    bytes_processed(state, f.bundle.size());
}
BENCHMARK(BM_SyncDelta_BundleWriteFloor)->Unit(benchmark::kMillisecond);

}  // namespace
