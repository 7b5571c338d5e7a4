// One award evaluation of a per-band DXCC program (the DXCC and band slots
// of the rules fixtures: confirmed by card or LoTW, ten bands) over a
// generated log of 100,000 contact views, beside its floor: one pass over
// the same views computing the same scoring keys into a hash set, and the
// input digest on its own. The views lie as the store hands them over, in
// id order, each read after the one before; the evaluation is also run
// over the same views lying in no order, the engine's worst case.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <unordered_set>
#include <vector>

#include "model/change.hpp"
#include "programs/report.hpp"
#include "rules/rule_pack_json.hpp"
#include "support/award_programs.hpp"

namespace {

using namespace korvale;
using namespace korvale::model;

struct GeneratedLog {
    std::vector<QsoView> views;
    programs::ConfirmationSources sources;
};

GeneratedLog generate_log() {
    GeneratedLog out;
    out.views.reserve(100'000);
    const char* bands[] = {"160m", "80m", "40m", "30m", "20m", "17m", "15m", "12m", "10m", "6m", "2m"};
    const char* modes[] = {"SSB", "CW", "FT8", "FT4", "RTTY"};
    std::uint32_t x = 12345;
    const auto next = [&] { return x = x * 1664525u + 1013904223u; };
    for (int i = 0; i < 100'000; ++i) {
        Qso q;
        q.station_callsign = "SP5ABC";
        q.operator_ = "SP5ABC";
        q.call = "DL" + std::to_string(next() % 10) + "X" + std::string(1, static_cast<char>('A' + next() % 26)) +
                 std::string(1, static_cast<char>('A' + next() % 26));
        char text[64];
        std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:00Z", 2000 + i % 26, 1 + i % 12, 1 + (i / 12) % 28,
                      (i / 60) % 24, i % 60);
        q.start_utc = text;
        q.band = bands[next() % 11];
        q.mode = modes[next() % 5];
        // Most contacts go to the few big entities, as in a real log.
        const std::uint32_t r = next() % 1000;
        q.fields["DXCC"] = std::to_string(r < 700 ? 1 + r % 40 : 1 + next() % 340);
        if (next() % 3 == 0) q.fields["QSL_RCVD"] = "Y";
        if (next() % 4 == 0) q.fields["LOTW_QSL_RCVD"] = "Y";
        QsoView v;
        const std::uint32_t id = next();
        v.id.bytes[0] = static_cast<std::uint8_t>(id >> 24);
        v.id.bytes[1] = static_cast<std::uint8_t>(id >> 16);
        v.id.bytes[12] = static_cast<std::uint8_t>(i >> 16);
        v.id.bytes[13] = static_cast<std::uint8_t>(i >> 8);
        v.id.bytes[14] = static_cast<std::uint8_t>(i);
        v.deleted = i % 97 == 0;
        if (i % 17 == 0) out.sources[v.id] = {"QRZ"};
        v.variants.push_back(Variant{std::string(64, 'a'), Uuid{}, put_change(std::move(q))});
        out.views.push_back(std::move(v));
    }
    return out;
}

// The views in the order they were made, ids in no order.
const GeneratedLog& unordered_log() {
    static const GeneratedLog log = generate_log();
    return log;
}

// As the logbook reads them for an evaluation: by id, each view decoded
// and allocated after the one before, so id order is also memory order.
const GeneratedLog& generated_log() {
    static const GeneratedLog log = [] {
        GeneratedLog made = generate_log();
        std::sort(made.views.begin(), made.views.end(), [](const QsoView& a, const QsoView& b) { return a.id < b.id; });
        // Copied whole, so that what was made leaves one free run behind
        // and no part of it stays scattered between the copies.
        GeneratedLog read;
        read.views.reserve(made.views.size());
        for (const QsoView& v : made.views) read.views.push_back(v);
        read.sources = made.sources;
        return read;
    }();
    return log;
}

// The DXCC band slots of the rules fixtures.
programs::Program dxcc_band_program() {
    programs::Program p;
    p.rules = korvale::bench::dxcc_band_pack();
    p.digest = rules::json_value_digest(p.rules);
    p.active = true;
    return p;
}

void evaluate(benchmark::State& state, const GeneratedLog& log) {
    const programs::Program program = dxcc_band_program();
    std::uint64_t score = 0, bands = 0;
    for (auto _ : state) {
        const programs::Report report = programs::build_award_report(
            program, {log.views, &log.sources, std::string(64, '0'), programs::no_catalog});
        score = report.worked_score;
        bands = report.bands.size();
        benchmark::DoNotOptimize(score);
    }
    state.counters["worked_score"] = static_cast<double>(score);
    state.counters["bands"] = static_cast<double>(bands);
}

void BM_AwardEvaluation(benchmark::State& state) { evaluate(state, generated_log()); }
void BM_AwardEvaluationUnordered(benchmark::State& state) { evaluate(state, unordered_log()); }

// The floor: one pass over the views as they lie in memory, the scoring
// keys of every current contact into one hash set, nothing else: no sorting
// by id, no validation or filter, no input digest, no exclusion list and no
// runs per band, all of which the evaluation does besides.
void BM_AwardEvaluationFloor(benchmark::State& state) {
    const GeneratedLog& log = generated_log();
    const programs::Program program = dxcc_band_program();
    std::uint64_t units = 0;
    for (auto _ : state) {
        std::unordered_set<std::string> keys;
        for (const QsoView& v : log.views) {
            const Qso* q = current_qso(v);
            if (!q) continue;
            for (const programs::ScoringKey& key : programs::program_rule_inputs(program.rules, *q, v.id)) {
                std::string joined;
                for (const std::string& part : key) (joined += part) += '\0';
                keys.insert(std::move(joined));
            }
        }
        units = keys.size();
        benchmark::DoNotOptimize(units);
    }
    state.counters["keys"] = static_cast<double>(units);
}

// The input digest alone, which the evaluation must compute and the floor
// leaves out: the canonical JSON of every view through SHA-256.
void BM_AwardInputDigest(benchmark::State& state) {
    const GeneratedLog& log = generated_log();
    std::string digest;
    for (auto _ : state) {
        digest = programs::qso_views_digest(log.views);
        benchmark::DoNotOptimize(digest);
    }
}

BENCHMARK(BM_AwardEvaluation)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AwardEvaluationFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AwardInputDigest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AwardEvaluationUnordered)->Unit(benchmark::kMillisecond);

}  // namespace
