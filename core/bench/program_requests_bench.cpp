// The award requests through run_request as the window sends them, on a
// real logbook of 100,000 and of 200,000 operator's contacts (each with the
// DXCC field its call gives) with a signed per-band DXCC program and a DXCC
// catalog installed for the log's own station (the station callsign most of
// its contacts were logged under: the generated log's owner, or that of the
// file named with --log), the log shown (its contact cache loaded). Each
// reports the contacts the program worked through on its bands, and fails
// when there were none.
// - evaluate_program (goal 1 s at 100,000, 2 s at 200,000) beside its
//   floor, the engine alone: the same award report built over the same
//   cached views with the same confirmation sources, which is the stored
//   work the request cannot leave out (input digest, runs per band,
//   completion, grid);
// - the same request after one contact was edited (the new cache record's
//   credit input digest worked out again), beside its floor: the engine's
//   report and the credit input digest of the store with the cache's
//   confirmation sources, the one step the first evaluation of an edited
//   log adds;
// - completion_entries, one page of 100 with a query (goal 100 ms), after
//   one evaluation, beside its floor: the same page cut from a report at
//   hand.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "catalog/installed.hpp"
#include "composition/session_services.hpp"
#include "contact_cache/contact_cache.hpp"
#include "crypto/keys.hpp"
#include "cty/callsign_country.hpp"
#include "dispatch/dispatch.hpp"
#include "programs/install.hpp"
#include "programs/program.hpp"
#include "programs/results.hpp"
#include "rules/rule_pack_json.hpp"
#include "rules/signatures.hpp"
#include "store/settings.hpp"
#include "support/award_programs.hpp"
#include "support/logbook.hpp"

namespace {

using namespace korvale;
using bench::Logbook;

constexpr std::size_t kLogSize = 100'000;

// The operator's log, each contact with the entity its call gives.
std::vector<model::Qso> with_entities(std::size_t contacts) {
    std::vector<model::Qso> log = Logbook::operators(contacts);
    for (model::Qso& q : log)
        if (const auto entity = cty::cty_entity_for_call(q.call)) q.fields["DXCC"] = std::to_string(entity->dxcc);
    return log;
}

std::string dxcc_catalog() {
    std::string text = "format: zudererodi/1\nid: dxcc\nname: DXCC entities\nprogram: DXCC\nversion: 1\nentries:\n";
    for (int code = 1; code <= 540; ++code)
        text += "  - code: '" + std::to_string(code) + "'\n    name: Entity " + std::to_string(code) + "\n";
    return text;
}

// The station the program is installed for: the log's own, or every
// station when that callsign cannot name a program's station.
std::string program_station(std::size_t contacts) {
    const std::string& own = bench::operators_log_figures(contacts).own.first;
    try {
        return programs::normalize_station_callsign(own);
    } catch (const Error&) {
        std::fprintf(stderr, "korvale: the program counts every station: %s names none\n", own.c_str());
        return "";
    }
}

// The contacts a report worked through: those that count for an entity on
// each of its bands (the reply's report keeps no list of contacts).
std::uint64_t taken_in(const json::Value& report) {
    std::uint64_t contacts = 0;
    for (const json::Value& band : report.find("bands")->items()) contacts += band.find("qso_count")->as_u64();
    return contacts;
}

std::uint64_t taken_in(const programs::Report& report) {
    std::uint64_t contacts = 0;
    for (const programs::BandResult& band : report.bands) contacts += band.qso_count;
    return contacts;
}

struct ProgramLog {
    Logbook book;
    std::string station;
    std::string digest;

    explicit ProgramLog(std::size_t contacts) : book(contacts, with_entities), station(program_station(contacts)) {
        store::Store s = session::open_joined_store(*book.session);
        const rules::RulePack pack = bench::dxcc_band_pack();
        programs::store_rule_pack(s, rules::sign_rule_pack(pack, crypto::generate_secret_hex()));
        digest = rules::json_value_digest(pack);
        store::write_setting(s, programs::program_setting_key(digest, station), "on");
        catalog::install_catalog(s, dxcc_catalog());
    }
    requests::EvaluateProgram request() const { return {digest, station}; }
    json::Value evaluate() { return dispatch::run_request(*book.session, request()); }
    json::Value page() {
        return dispatch::run_request(*book.session,
                                     requests::CompletionEntries{digest, station, true, "entity 1", 0, 100});
    }
};

// The figures every evaluation reports: the contacts worked through (a run
// that had none measured nothing and fails) and the worked score.
void report_counters(benchmark::State& state, std::uint64_t contacts, std::uint64_t score) {
    if (contacts == 0) state.SkipWithError("the program worked through no contact of the log");
    state.counters["contacts"] = static_cast<double>(contacts);
    state.counters["worked_score"] = static_cast<double>(score);
}

ProgramLog& program_log(std::size_t contacts) {
    if (contacts == kLogSize) {
        static ProgramLog log(kLogSize);
        return log;
    }
    static ProgramLog log(2 * kLogSize);
    return log;
}

void BM_EvaluateProgramRequest(benchmark::State& state) {
    ProgramLog& log = program_log(static_cast<std::size_t>(state.range(0)));
    log.book.cache();
    json::Value report;
    for (auto _ : state) report = log.evaluate();
    report_counters(state, taken_in(report), report.find("worked_score")->as_u64());
}
BENCHMARK(BM_EvaluateProgramRequest)->Arg(kLogSize)->Arg(2 * kLogSize)->Unit(benchmark::kMillisecond);

// The first evaluate_program of a fresh process, as the window sends it
// when the operator opens a program's result before the log was shown
// (goal 1.3 s at 100,000), beside the whole contact cache read alone in
// another fresh process, which it cannot do without.
void BM_EvaluateProgramFirst(benchmark::State& state) {
    ProgramLog& log = program_log(static_cast<std::size_t>(state.range(0)));
    const auto folder = log.book.dir.path() / "book";
    // The seconds the work took, and the figure it gives back.
    struct Run {
        double seconds = 0;
        std::uint64_t figure = 0;
    };
    const auto in_fresh_session = [&](const std::function<std::uint64_t(session::Session&)>& work) {
        const std::string bytes = bench::output_of_child([&](int out) {
            const auto start = std::chrono::steady_clock::now();
            composition::HandledSession session(folder, log.book.storage.store);
            Run run;
            run.figure = work(session);
            run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            return write(out, &run, sizeof run) == static_cast<ssize_t>(sizeof run);
        });
        Run run;
        std::memcpy(&run, bytes.data(), std::min(bytes.size(), sizeof run));
        return run;
    };
    std::vector<double> firsts, caches;
    std::uint64_t contacts = 0;
    for (auto _ : state) {
        const Run evaluated = in_fresh_session(
            [&](session::Session& session) { return taken_in(dispatch::run_request(session, log.request())); });
        const double first = evaluated.seconds;
        contacts = evaluated.figure;
        const double cache =
            in_fresh_session([](session::Session& session) -> std::uint64_t {
                store::Store s = session::open_joined_store(session);
                return contact_cache::cached_contacts(session.slot<contact_cache::ContactCacheSlot>(), s)
                    ->contacts->size();
            }).seconds;
        state.SetIterationTime(first);
        firsts.push_back(first);
        caches.push_back(cache);
    }
    // Each run on its own: the machine's load moves single runs by much.
    for (auto [name, runs] : {std::pair{"first", &firsts}, std::pair{"cache", &caches}}) {
        std::sort(runs->begin(), runs->end());
        state.counters[std::string(name) + "_min_s"] = runs->front();
        state.counters[std::string(name) + "_median_s"] = (*runs)[runs->size() / 2];
        state.counters[std::string(name) + "_max_s"] = runs->back();
    }
    if (contacts == 0) state.SkipWithError("the program worked through no contact of the log");
    state.counters["contacts"] = static_cast<double>(contacts);
}
BENCHMARK(BM_EvaluateProgramFirst)
    ->Arg(kLogSize)
    ->Arg(2 * kLogSize)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

// The same after one contact was edited and the shown log took the edit in:
// the credit input is worked out again for the new cache record.
void BM_EvaluateProgramRequestAfterEdit(benchmark::State& state) {
    ProgramLog& log = program_log(static_cast<std::size_t>(state.range(0)));
    json::Value report;
    for (auto _ : state) {
        state.PauseTiming();
        log.book.change_one();
        log.book.cache();
        state.ResumeTiming();
        report = log.evaluate();
    }
    report_counters(state, taken_in(report), report.find("worked_score")->as_u64());
}
BENCHMARK(BM_EvaluateProgramRequestAfterEdit)->Arg(kLogSize)->Arg(2 * kLogSize)->Unit(benchmark::kMillisecond);

// The engine alone over the cached views, with the program and the
// catalog read once.
struct Engine {
    std::shared_ptr<const contact_cache::ContactCache> cache;
    std::vector<programs::Program> list;
    const programs::Program* program = nullptr;
    std::optional<catalog::Catalog> found;
    std::vector<const model::QsoView*> views;

    explicit Engine(ProgramLog& log) : cache(log.book.cache()) {
        store::Store s = session::open_joined_store(*log.book.session);
        list = programs::load_logbook_programs(s);
        program = &programs::installed_program(list, log.digest, log.station);
        found = catalog::catalog_for_program(s, "DXCC");
        for (const contact_cache::SharedView& v : *cache->contacts) views.push_back(v.get());
    }
    programs::Report report() const {
        return programs::build_award_report(*program, {{},
                                                       &contact_cache::confirmation_labels(*cache),
                                                       std::string(64, '0'),
                                                       [&](std::string_view) { return found; },
                                                       views});
    }
};

// Floor: the engine alone over the cached views.
void BM_EvaluateProgramFloor_Engine(benchmark::State& state) {
    const Engine engine(program_log(static_cast<std::size_t>(state.range(0))));
    programs::Report report;
    for (auto _ : state) {
        report = engine.report();
        benchmark::DoNotOptimize(report.worked_score);
    }
    report_counters(state, taken_in(report), report.worked_score);
}
BENCHMARK(BM_EvaluateProgramFloor_Engine)->Arg(kLogSize)->Arg(2 * kLogSize)->Unit(benchmark::kMillisecond);

// Floor: the engine's report and the credit input digest of the store.
void BM_EvaluateProgramFloor_EngineAndCreditDigest(benchmark::State& state) {
    ProgramLog& log = program_log(static_cast<std::size_t>(state.range(0)));
    const Engine engine(log);
    store::Store s = session::open_joined_store(*log.book.session);
    programs::Report report;
    for (auto _ : state) {
        const std::string digest =
            programs::credit_input_digest_of(s.connection, contact_cache::confirmation_labels(*engine.cache));
        benchmark::DoNotOptimize(digest.data());
        report = engine.report();
        benchmark::DoNotOptimize(report.worked_score);
    }
    report_counters(state, taken_in(report), report.worked_score);
}
BENCHMARK(BM_EvaluateProgramFloor_EngineAndCreditDigest)
    ->Arg(kLogSize)
    ->Arg(2 * kLogSize)
    ->Unit(benchmark::kMillisecond);

void BM_CompletionEntriesRequest(benchmark::State& state) {
    ProgramLog& log = program_log(kLogSize);
    log.book.cache();
    log.evaluate();
    std::uint64_t total = 0;
    for (auto _ : state) total = log.page().find("total")->as_u64();
    state.counters["total"] = static_cast<double>(total);
}
BENCHMARK(BM_CompletionEntriesRequest)->Unit(benchmark::kMillisecond);

// Floor: the page cut from a report at hand.
void BM_CompletionEntriesFloor_Page(benchmark::State& state) {
    const programs::Report report = Engine(program_log(kLogSize)).report();
    std::uint64_t total = 0;
    for (auto _ : state)
        total = json::to_value(programs::completion_page(report, true, "entity 1", 0, 100)).find("total")->as_u64();
    state.counters["total"] = static_cast<double>(total);
}
BENCHMARK(BM_CompletionEntriesFloor_Page)->Unit(benchmark::kMillisecond);

}  // namespace
