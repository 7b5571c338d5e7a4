// Preparing an export package of 100,000 generated contacts (checks, digests,
// grouping by station and the ADIF of every file) beside writing the same
// contacts as one plain ADIF file, so that the ratio shows what the package
// adds.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "adif/writer.hpp"
#include "export/prepare.hpp"
#include "export/support.hpp"
#include "support/real_log.hpp"

namespace {

using korvale::model::Qso;
using korvale::model::QsoView;
namespace adif = korvale::adif;
namespace exports = korvale::exports;

constexpr std::size_t kContacts = 100'000;

const std::vector<Qso>& contacts() {
    static const std::vector<Qso> log = korvale::bench::operators_log(kContacts);
    return log;
}

const std::vector<QsoView>& views() {
    static const std::vector<QsoView> all = [] {
        std::vector<QsoView> out;
        out.reserve(kContacts);
        for (const Qso& q : contacts()) out.push_back(exports::testing::live_view(korvale::new_uuid_v4(), q));
        return out;
    }();
    return all;
}

void BM_PrepareExport100k(benchmark::State& state) {
    const auto& all = views();
    const auto source = exports::testing::yaml_source(exports::testing::kBuiltInRecipes);
    const korvale::Uuid collection = korvale::new_uuid_v4();
    std::size_t files = 0;
    for (auto _ : state) {
        const auto prepared =
            exports::prepare_export_files(source, "by-station", {}, collection, all, "2024-05-01T12:34:56Z", kContacts);
        files = prepared.contents.size();
        benchmark::DoNotOptimize(prepared.manifest.input_digest.data());
    }
    state.counters["files"] = static_cast<double>(files);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(all.size()));
}
// Its workers share the two cores, so the CPU figure is the whole process.
BENCHMARK(BM_PrepareExport100k)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_PlainAdifOfTheSameContacts100k(benchmark::State& state) {
    const auto& log = contacts();
    for (auto _ : state) {
        const std::string text = adif::write_adif(log, "20240501 123456");
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(log.size()));
}
BENCHMARK(BM_PlainAdifOfTheSameContacts100k)->Unit(benchmark::kMillisecond);

}  // namespace
