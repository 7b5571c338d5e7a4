/*
 * Times five operations on contacts held in memory: validating, normalizing then validating,
 * writing JSON, parsing JSON and making the canonical form. The benchmarks share one log that is
 * built on first use and handed out as const, so none can change the input of another. Setup sits
 * before the timing loop or in a paused stretch, which keeps it out of the figures. Each reports
 * its contacts as items processed, so the rates can be compared with one another.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "model/qso.hpp"
#include "model/qso_json.hpp"

namespace {

namespace json = korvale::json;
using korvale::model::Qso;
using korvale::model::Reference;
using korvale::model::Side;

// A log of 100,000 contacts shaped like real ones: a few extra fields,
// some references and an end time on every other contact.
std::vector<Qso> generated_log() {
    std::vector<Qso> log;
    log.reserve(100'000);
    for (int i = 0; i < 100'000; ++i) {
        Qso q;
        q.station_callsign = "SP5ABC";
        q.operator_ = "SP5ABC";
        q.call = "DL" + std::to_string(i % 10) + "X" + std::string(1, static_cast<char>('A' + i % 26)) + "Z";
        // The start moves on one minute per contact: i = 1501 gives minute 1, hour 25 % 24 = 1 and
        // day 1 + 1 = 2, so 2024-05-02T01:01:00Z. Keeping to 28 days makes the starts repeat after
        // 40,320 contacts.
        const int minute = i % 60, hour = (i / 60) % 24, day = 1 + (i / 1440) % 28;
        char start[32];
        std::snprintf(start, sizeof start, "2024-05-%02dT%02d:%02d:00Z", day, hour, minute);
        q.start_utc = start;
        // Characters 17 and 18 are the seconds, so the contact ends 30 seconds after it starts.
        if (i % 2 == 0) q.end_utc = std::string(start).replace(17, 2, "30");
        q.band = i % 3 == 0 ? "20m" : "40m";
        q.mode = i % 4 == 0 ? "CW" : "SSB";
        q.submode = q.mode == "SSB" ? "USB" : "";
        q.frequency_hz = 14'074'000 + static_cast<std::uint64_t>(i % 1000);
        q.rst_sent = "59";
        q.rst_rcvd = "57";
        q.gridsquare = "JO62qm";
        q.my_gridsquare = "KO02";
        if (i % 5 == 0) q.references.push_back(Reference{"POTA", "SP-" + std::to_string(i % 9000), Side::remote});
        q.comment = "generated contact";
        q.fields["NAME"] = "Jan";
        q.fields["QTH"] = "Warszawa";
        q.fields["TX_PWR"] = "100";
        log.push_back(std::move(q));
    }
    return log;
}

const std::vector<Qso>& log_of_100k() {
    // Built once, by whichever benchmark runs first. Callers fetch it before their timing loop, so
    // the building is not measured.
    static const std::vector<Qso> log = generated_log();
    return log;
}

void BM_ValidateQso100k(benchmark::State& state) {
    const auto& log = log_of_100k();
    for (auto _ : state) {
        std::size_t valid = 0;
        for (const Qso& q : log) valid += korvale::model::validate_qso(q).has_value();
        // Every generated contact has to pass; a change to the generator or to the rules that
        // rejects even one is reported as an error.
        if (valid != log.size()) state.SkipWithError("generated contact failed validation");
        benchmark::DoNotOptimize(valid);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(log.size()));
}
BENCHMARK(BM_ValidateQso100k)->Unit(benchmark::kMillisecond);

void BM_NormalizeValidateQso100k(benchmark::State& state) {
    const auto& log = log_of_100k();
    for (auto _ : state) {
        // Normalizing changes the contact in place, so each iteration needs a copy of the
        // untouched log. The copying is paused out of the timing.
        state.PauseTiming();
        std::vector<Qso> copy = log;
        state.ResumeTiming();
        for (Qso& q : copy) {
            korvale::model::normalize_qso(q);
            benchmark::DoNotOptimize(korvale::model::validate_qso(q));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(log.size()));
}
BENCHMARK(BM_NormalizeValidateQso100k)->Unit(benchmark::kMillisecond);

void BM_WriteQsoJson100k(benchmark::State& state) {
    const auto& log = log_of_100k();
    std::string out;
    for (auto _ : state) {
        std::size_t bytes = 0;
        for (const Qso& q : log) {
            // Emptying the one buffer for each contact makes its size that contact's length alone,
            // which is then added to the total.
            out.clear();
            json::write_compact(out, q);
            bytes += out.size();
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(log.size()));
}
BENCHMARK(BM_WriteQsoJson100k)->Unit(benchmark::kMillisecond);

void BM_ReadQsoJson100k(benchmark::State& state) {
    const auto& log = log_of_100k();
    // The texts are written before the timing, so the loop measures parsing alone.
    std::vector<std::string> texts;
    texts.reserve(log.size());
    for (const Qso& q : log) {
        texts.emplace_back();
        json::write_compact(texts.back(), q);
    }
    for (auto _ : state) {
        for (const std::string& t : texts) benchmark::DoNotOptimize(json::from_text<Qso>(t));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(texts.size()));
}
BENCHMARK(BM_ReadQsoJson100k)->Unit(benchmark::kMillisecond);

void BM_QsoCanonical100k(benchmark::State& state) {
    const auto& log = log_of_100k();
    for (auto _ : state) {
        for (const Qso& q : log) benchmark::DoNotOptimize(json::to_canonical(q));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(log.size()));
}
BENCHMARK(BM_QsoCanonical100k)->Unit(benchmark::kMillisecond);

}  // namespace
