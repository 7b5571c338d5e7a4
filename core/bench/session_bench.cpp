// The requests the window sends most, on a real logbook of 100,000
// generated contacts written once per process: the snapshot (goal 30 ms
// after one change), a page of rows with a text query (goal 20 ms, with the
// cache warm and after one change), the facet counts, and the resident
// memory with the log open and the cache loaded (goal 200 MB). Each request
// goes through run_request as the shell sends it. Beside each stands its
// floor: the same snapshot of an empty logbook, and plain scans over the
// cached views that do only the least work the request cannot avoid.
// Opening a log in a fresh process (goal: the snapshot and the recent
// contacts within 1 s, the whole cache within 2 s) runs on a log that
// reads like an operator's, confirmations included, beside the bare reads
// of its tables.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "adif/support/generated_contacts.hpp"
#include "composition/session_services.hpp"
#include "contact_cache/contact_cache.hpp"
#include "contact_cache/marks.hpp"
#include "contact_cache/row_columns.hpp"
#include "dispatch/dispatch.hpp"
#include "json/write.hpp"
#include "logbooks/batches.hpp"
#include "logbooks/store.hpp"
#include "logbooks/view_queries.hpp"
#include "logbooks/write.hpp"
#include "model/callsign.hpp"
#include "model/facets.hpp"
#include "model/log_filter.hpp"
#include "model/qso_json.hpp"
#include "model/view_json.hpp"
#include "projection/confirmations.hpp"
#include "projection/feed.hpp"
#include "session/session.hpp"
#include "store/sqlite.hpp"
#include "store/support/identity_store.hpp"
#include "store/support/temp_folder.hpp"
#include "support/logbook.hpp"
#include "support/real_log.hpp"
#include "support/resident.hpp"

namespace {

using namespace korvale;

constexpr std::size_t kContacts = 100'000;

using bench::Logbook;
using bench::output_of_child;

Logbook& operators_logbook_100k() {
    static Logbook book(kContacts, Logbook::operators);
    return book;
}

Logbook& logbook_100k() { return operators_logbook_100k(); }

Logbook& operators_logbook_200k() {
    static Logbook book(2 * kContacts, Logbook::operators);
    return book;
}

Logbook& empty_logbook() {
    static Logbook book(0);
    return book;
}

json::Value snapshot(Logbook& book) { return dispatch::run_request(*book.session, requests::Snapshot{}); }

// The snapshot with nothing changed since the last one, the log shown
// (its contact cache loaded).
void BM_Snapshot(benchmark::State& state) {
    Logbook& book = logbook_100k();
    book.cache();
    snapshot(book);
    for (auto _ : state) benchmark::DoNotOptimize(snapshot(book));
}
BENCHMARK(BM_Snapshot)->Unit(benchmark::kMillisecond);

// The snapshot the front end asks for after the change notice of one edit.
void BM_SnapshotAfterChange(benchmark::State& state) {
    Logbook& book = logbook_100k();
    book.cache();
    snapshot(book);
    for (auto _ : state) {
        state.PauseTiming();
        book.change_one();
        state.ResumeTiming();
        benchmark::DoNotOptimize(snapshot(book));
    }
}
BENCHMARK(BM_SnapshotAfterChange)->Unit(benchmark::kMillisecond);

// The same with no contact cache in the session (the log never shown since
// the logbook was opened): the counts come from the views table.
void BM_SnapshotAfterChange_NoCache(benchmark::State& state) {
    Logbook& book = logbook_100k();
    composition::HandledSession bare(book.session->folder(), book.storage.store);
    dispatch::run_request(bare, requests::Snapshot{});
    for (auto _ : state) {
        state.PauseTiming();
        book.change_one();
        state.ResumeTiming();
        benchmark::DoNotOptimize(dispatch::run_request(bare, requests::Snapshot{}));
    }
}
BENCHMARK(BM_SnapshotAfterChange_NoCache)->Unit(benchmark::kMillisecond);

// Floor: the same snapshot of a founded logbook without contacts.
void BM_SnapshotFloor_EmptyLogbook(benchmark::State& state) {
    Logbook& book = empty_logbook();
    snapshot(book);
    for (auto _ : state) benchmark::DoNotOptimize(snapshot(book));
}
BENCHMARK(BM_SnapshotFloor_EmptyLogbook)->Unit(benchmark::kMillisecond);

requests::Rows rows_request(std::string_view query) {
    requests::Rows r;
    r.query = query;
    r.sort = requests::RowsSort::time;
    r.descending = true;
    r.limit = 100;
    return r;
}

json::Value rows(Logbook& book, const requests::Rows& r) { return dispatch::run_request(*book.session, r); }

// The first page, newest first, of the contacts the query finds: "łódź" is
// in many texts with national letters, "xq7" in few, so nearly every
// contact is searched through.
void BM_RowsTextQuery(benchmark::State& state, const char* query) {
    Logbook& book = logbook_100k();
    const requests::Rows r = rows_request(query);
    rows(book, r);
    std::uint64_t total = 0;
    for (auto _ : state) {
        const json::Value reply = rows(book, r);
        total = reply.find("total")->as_u64();
    }
    state.counters["total"] = static_cast<double>(total);
}
BENCHMARK_CAPTURE(BM_RowsTextQuery, unicode, "łódź")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RowsTextQuery, ascii_few, "xq7")->Unit(benchmark::kMillisecond);

// The same page asked for after the change notice of one edit.
void BM_RowsTextQueryAfterChange(benchmark::State& state, const char* query) {
    Logbook& book = logbook_100k();
    const requests::Rows r = rows_request(query);
    rows(book, r);
    for (auto _ : state) {
        state.PauseTiming();
        book.change_one();
        state.ResumeTiming();
        benchmark::DoNotOptimize(rows(book, r));
    }
}
BENCHMARK_CAPTURE(BM_RowsTextQueryAfterChange, unicode, "łódź")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RowsTextQueryAfterChange, ascii_few, "xq7")->Unit(benchmark::kMillisecond);

// The same page after a new contact is logged: the new-marks index is
// built again for the new record.
void BM_RowsTextQueryAfterLogging(benchmark::State& state) {
    Logbook& book = logbook_100k();
    const requests::Rows r = rows_request("xq7");
    rows(book, r);
    for (auto _ : state) {
        state.PauseTiming();
        book.log_one();
        state.ResumeTiming();
        benchmark::DoNotOptimize(rows(book, r));
    }
}
BENCHMARK(BM_RowsTextQueryAfterLogging)->Unit(benchmark::kMillisecond);

// The first page without a query, as the log screen opens.
void BM_RowsPage(benchmark::State& state, requests::RowsSort sort) {
    Logbook& book = logbook_100k();
    requests::Rows r = rows_request("");
    r.sort = sort;
    rows(book, r);
    for (auto _ : state) benchmark::DoNotOptimize(rows(book, r));
}
BENCHMARK_CAPTURE(BM_RowsPage, time, requests::RowsSort::time)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RowsPage, band, requests::RowsSort::band)->Unit(benchmark::kMillisecond);

// A page of 1,000 rows, as the log screen asks for at its largest page
// size, written as the text the window sends.
void BM_RowsPageOf1000(benchmark::State& state) {
    Logbook& book = logbook_100k();
    requests::Rows r = rows_request("");
    r.limit = 1000;
    rows(book, r);
    std::size_t bytes = 0;
    for (auto _ : state) bytes = json::write_compact(rows(book, r)).size();
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_RowsPageOf1000)->Unit(benchmark::kMillisecond);

// The first page, newest first, with one facet or filter chosen (and the
// band and mode together), on the operator's log: every candidate is
// counted for the facets and keyed for the sort.
void BM_RowsFiltered(benchmark::State& state, void (*choose)(requests::Rows&)) {
    Logbook& book = operators_logbook_100k();
    requests::Rows r = rows_request("");
    choose(r);
    rows(book, r);
    std::uint64_t total = 0;
    for (auto _ : state) total = rows(book, r).find("total")->as_u64();
    state.counters["total"] = static_cast<double>(total);
}
BENCHMARK_CAPTURE(BM_RowsFiltered, none, [](requests::Rows&) {})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RowsFiltered, band, [](requests::Rows& r) { r.bands = {"20m"}; })->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RowsFiltered, mode, [](requests::Rows& r) { r.modes = {"CW"}; })->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RowsFiltered, band_and_mode, [](requests::Rows& r) {
    r.bands = {"20m"};
    r.modes = {"CW"};
})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RowsFiltered, no_profile, [](requests::Rows& r) {
    r.activities = {""};
})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RowsFiltered, only_new, [](requests::Rows& r) {
    r.only_new = true;
})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RowsFiltered, confirmed, [](requests::Rows& r) {
    r.confirmed = true;
})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RowsFiltered, unconfirmed, [](requests::Rows& r) {
    r.unconfirmed = true;
})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RowsFiltered, grid, [](requests::Rows& r) { r.grid = "JO"; })->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RowsFiltered, day, [](requests::Rows& r) { r.day = "2024-06-15"; })->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RowsFiltered, query, [](requests::Rows& r) { r.query = "sp5"; })->Unit(benchmark::kMillisecond);
// This station's own callsigns, which a plain query leaves out: each
// contact's own three texts searched, without the kept text.
BENCHMARK_CAPTURE(BM_RowsFiltered, own_calls, [](requests::Rows& r) {
    r.query = "de sp5";
})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RowsFiltered, sorted_by_call, [](requests::Rows& r) {
    r.sort = requests::RowsSort::call;
})->Unit(benchmark::kMillisecond);

// Floor of a text query: one pass over the cached views, each live
// contact's call searched for an ASCII needle in place.
void BM_RowsFloor_ScanCalls(benchmark::State& state) {
    const auto cache = logbook_100k().cache();
    for (auto _ : state) {
        std::size_t hits = 0;
        for (const model::SharedView& v : *cache->contacts)
            if (const model::Qso* q = model::current_qso(*v)) hits += q->call.find("XQ7") != std::string::npos;
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_RowsFloor_ScanCalls)->Unit(benchmark::kMillisecond);

// The row columns of the operator's log read from every contact, as the
// indexer beside a freshly read log builds them, and as a record refreshed
// after an edit builds them from those of the record before.
void BM_RowColumnsBuild(benchmark::State& state, bool carried) {
    const auto cache = operators_logbook_100k().cache();
    const auto before = contact_cache::row_columns_of(*cache);
    for (auto _ : state) {
        contact_cache::ContactCache fresh = *cache;
        fresh.columns = std::make_shared<contact_cache::RowColumnsCell>(carried ? before : nullptr);
        benchmark::DoNotOptimize(contact_cache::row_columns_of(fresh));
    }
}
BENCHMARK_CAPTURE(BM_RowColumnsBuild, whole, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RowColumnsBuild, carried, true)->Unit(benchmark::kMillisecond);

// The context index of the operator's log, as the indexer beside a freshly
// read log builds it after the row columns and the new-marks index, with
// the first call looked up in it.
void BM_ContextIndexBuild(benchmark::State& state) {
    const auto cache = operators_logbook_100k().cache();
    for (auto _ : state) {
        contact_cache::ContactCache fresh = *cache;
        fresh.context = std::make_shared<contact_cache::ContextIndexCell>();
        benchmark::DoNotOptimize(contact_cache::positions_of_base(fresh, "DL1ABC"));
    }
}
BENCHMARK(BM_ContextIndexBuild)->Unit(benchmark::kMillisecond);

// What the indexer builds beside a freshly read record of the operator's
// log, one after another: the row columns, the new-marks index and the
// context index.
void BM_IndexesAfterRead(benchmark::State& state) {
    const auto cache = operators_logbook_100k().cache();
    for (auto _ : state) {
        contact_cache::ContactCache fresh = *cache;
        fresh.marks = std::make_shared<contact_cache::MarkIndexCell>();
        fresh.context = std::make_shared<contact_cache::ContextIndexCell>();
        fresh.columns = std::make_shared<contact_cache::RowColumnsCell>();
        contact_cache::ContactCacheSlot slot;
        slot.prepare_indexes(std::make_shared<const contact_cache::ContactCache>(std::move(fresh)));
    }
}
BENCHMARK(BM_IndexesAfterRead)->Unit(benchmark::kMillisecond)->UseRealTime();

// The text criterion alone over the cached views: each contact's texts
// lower-cased and searched one by one, as every request did before the
// cache kept their searched text, beside one search of the kept text.
void BM_TextCriterion(benchmark::State& state, const char* query, bool kept) {
    const auto cache = logbook_100k().cache();
    model::LogFilter f;
    f.query = query;
    const model::LogFilterMatcher m(f);
    std::size_t hits = 0;
    const auto texts = kept ? contact_cache::texts_of(*cache) : nullptr;
    for (auto _ : state) {
        hits = 0;
        for (std::size_t i = 0; i < cache->contacts->size(); ++i)
            if (const model::Qso* q = model::current_qso(*(*cache->contacts)[i])) {
                const contact_cache::ViewText* text = contact_cache::text_at(texts.get(), i);
                hits += m.text_matches(q, text ? &text->searched : nullptr);
            }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = static_cast<double>(hits);
}
BENCHMARK_CAPTURE(BM_TextCriterion, unicode_per_field, "łódź", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TextCriterion, unicode_kept, "łódź", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TextCriterion, ascii_few_per_field, "xq7", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TextCriterion, ascii_few_kept, "xq7", true)->Unit(benchmark::kMillisecond);

// The new-marks index of the whole log: what a rows request after any
// change paid before the index carried over edits that leave its keys.
void BM_MarkIndexBuild(benchmark::State& state) {
    const auto cache = logbook_100k().cache();
    for (auto _ : state) benchmark::DoNotOptimize(contact_cache::band_mark_table(*cache->contacts));
}
BENCHMARK(BM_MarkIndexBuild)->Unit(benchmark::kMillisecond);

// The snapshot's contact counts from the views table, as it took them
// before, beside the same counts from the cache.
void BM_ViewStateCounts_Table(benchmark::State& state) {
    Logbook& book = logbook_100k();
    store::Store s = session::open_joined_store(*book.session);
    for (auto _ : state) benchmark::DoNotOptimize(projection::view_state_counts(s.connection));
}
BENCHMARK(BM_ViewStateCounts_Table)->Unit(benchmark::kMillisecond);

void BM_ViewStateCounts_Cache(benchmark::State& state) {
    const auto cache = logbook_100k().cache();
    for (auto _ : state) benchmark::DoNotOptimize(contact_cache::view_state_counts(*cache));
}
BENCHMARK(BM_ViewStateCounts_Cache)->Unit(benchmark::kMillisecond);

// The facet counts over every live contact with a band chosen, as the
// rows request takes them.
void BM_FacetCountsOfLog(benchmark::State& state) {
    const auto cache = logbook_100k().cache();
    std::vector<model::SharedView> live;
    for (const model::SharedView& v : *cache->contacts)
        if (model::is_live(*v)) live.push_back(v);
    model::LogFilter f;
    f.bands = {"20m"};
    const std::vector<model::WorkProfileName> profiles;
    for (auto _ : state) benchmark::DoNotOptimize(model::count_filter_facets(live, f, profiles));
}
BENCHMARK(BM_FacetCountsOfLog)->Unit(benchmark::kMillisecond);

// Floor of the facets: one pass reading each live contact's band, mode
// and work profile, counting nothing by name.
void BM_FacetFloor_ScanKeys(benchmark::State& state) {
    const auto cache = logbook_100k().cache();
    for (auto _ : state) {
        std::size_t bytes = 0;
        for (const model::SharedView& v : *cache->contacts)
            if (const model::Qso* q = model::current_qso(*v))
                bytes += q->band.size() + q->mode.size() + model::activity_of(*q).size();
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_FacetFloor_ScanKeys)->Unit(benchmark::kMillisecond);

// The map request, whose facets and station cells cover every live contact.
void BM_MapRows(benchmark::State& state) {
    Logbook& book = logbook_100k();
    requests::MapRows r;
    dispatch::run_request(*book.session, r);
    for (auto _ : state) benchmark::DoNotOptimize(dispatch::run_request(*book.session, r));
}
BENCHMARK(BM_MapRows)->Unit(benchmark::kMillisecond);

// The same, written as the text the window is sent.
void BM_MapRowsText(benchmark::State& state) {
    Logbook& book = logbook_100k();
    requests::MapRows r;
    dispatch::run_request(*book.session, r);
    std::size_t bytes = 0;
    for (auto _ : state) bytes = json::write_compact(dispatch::run_request(*book.session, r)).size();
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_MapRowsText)->Unit(benchmark::kMillisecond);

// Floor of the map: one pass over the cached views, each live contact's
// call and locator read and counted by length, nothing gathered.
void BM_MapFloor_ScanPoints(benchmark::State& state) {
    const auto cache = logbook_100k().cache();
    for (auto _ : state) {
        std::size_t bytes = 0;
        for (const model::SharedView& v : *cache->contacts)
            if (model::is_live(*v))
                if (const model::Qso* q = model::current_qso(*v)) bytes += q->call.size() + q->gridsquare.size();
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_MapFloor_ScanPoints)->Unit(benchmark::kMillisecond);

// The context of a call as the work screen asks for it when typing
// stops: a station worked before, and a call never worked from the
// country with the most contacts (its slots count all of them).
void BM_ContactHistory(benchmark::State& state, bool worked) {
    Logbook& book = logbook_100k();
    requests::ContactHistory r;
    r.call = worked ? model::current_qso(*book.cache()->contacts->front())->call : "DL9ZZZ";
    r.band = "20m";
    r.mode = "CW";
    dispatch::run_request(*book.session, r);
    for (auto _ : state) benchmark::DoNotOptimize(dispatch::run_request(*book.session, r));
}
BENCHMARK_CAPTURE(BM_ContactHistory, worked, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ContactHistory, never_worked, false)->Unit(benchmark::kMillisecond);

// The context on the operator's log of 100,000 and of 200,000 contacts:
// its busiest station (hundreds of earlier contacts) and a call never
// worked from a busy country.
void BM_ContactContext(benchmark::State& state, bool busiest, Logbook& (*logbook)()) {
    Logbook& book = logbook();
    const bench::LogFigures& log = bench::operators_log_figures(book.ids.size());
    requests::ContactHistory r;
    r.call = busiest ? log.busiest.first : log.unworked;
    r.band = "20m";
    r.mode = "CW";
    const json::Value first = dispatch::run_request(*book.session, r);
    // The first request reads without the context index while the indexer
    // builds it on the same cores: timed from there, the first iterations
    // would share them with that build, which a window pays once at opening.
    contact_cache::positions_of_base(*book.cache(), model::base_callsign(r.call));
    for (auto _ : state) benchmark::DoNotOptimize(dispatch::run_request(*book.session, r));
    state.counters["earlier"] = static_cast<double>(first.find("count")->as_u64());
}
BENCHMARK_CAPTURE(BM_ContactContext, busiest_100k, true, operators_logbook_100k)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ContactContext, never_worked_100k, false, operators_logbook_100k)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ContactContext, busiest_200k, true, operators_logbook_200k)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ContactContext, never_worked_200k, false, operators_logbook_200k)->Unit(benchmark::kMillisecond);

// The marks of the entry as the work screen asks for them when a call is
// typed: the busiest station on 20m CW, no references, no programs.
void BM_ReferenceMarksOfCall(benchmark::State& state) {
    Logbook& book = operators_logbook_100k();
    requests::ReferenceMarks r;
    r.draft = requests::MarkDraft{};
    r.draft->call = bench::operators_log_figures(book.ids.size()).busiest.first;
    r.draft->band = "20m";
    r.draft->mode = "CW";
    dispatch::run_request(*book.session, r);
    for (auto _ : state) benchmark::DoNotOptimize(dispatch::run_request(*book.session, r));
}
BENCHMARK(BM_ReferenceMarksOfCall)->Unit(benchmark::kMillisecond);

// Floor of the marks: one pass over the cached views, each live contact's
// start read, as finding today's contacts takes.
void BM_ReferenceMarksFloor_ScanStarts(benchmark::State& state) {
    const auto cache = operators_logbook_100k().cache();
    for (auto _ : state) {
        std::size_t bytes = 0;
        for (const model::SharedView& v : *cache->contacts)
            if (const model::Qso* q = model::current_qso(*v)) bytes += q->start_utc.size();
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_ReferenceMarksFloor_ScanStarts)->Unit(benchmark::kMillisecond);

// The busiest station's earlier contacts, found by a plain scan outside
// the timing: the floor below has the positions at hand for nothing.
std::vector<const model::Qso*> busiest_station(Logbook& book, const contact_cache::ContactCache& cache) {
    const std::string base = model::base_callsign(bench::operators_log_figures(book.ids.size()).busiest.first);
    std::vector<const model::Qso*> station;
    for (const model::SharedView& v : *cache.contacts)
        if (const model::Qso* q = model::current_qso(*v); q && model::base_callsign(q->call) == base)
            station.push_back(q);
    return station;
}

// What every request pays before it reads anything: the logbook's store
// opened for it and closed after.
void BM_OpenJoinedStore(benchmark::State& state) {
    Logbook& book = operators_logbook_100k();
    for (auto _ : state) benchmark::DoNotOptimize(session::open_joined_store(*book.session));
}
BENCHMARK(BM_OpenJoinedStore)->Unit(benchmark::kMicrosecond);

// Floor of the context: what its reply cannot do without, the earlier
// contacts of the station written as the text the reply carries (every
// byte of each contact read once).
void BM_ContactContextFloor(benchmark::State& state, Logbook& (*logbook)()) {
    const auto cache = logbook().cache();
    const std::vector<const model::Qso*> station = busiest_station(logbook(), *cache);
    for (auto _ : state) {
        std::string text;
        json::write_sorted_array(text, station, [](const model::Qso* q) -> const model::Qso& { return *q; });
        benchmark::DoNotOptimize(text);
    }
    state.counters["earlier"] = static_cast<double>(station.size());
}
BENCHMARK_CAPTURE(BM_ContactContextFloor, busiest_100k, operators_logbook_100k)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ContactContextFloor, busiest_200k, operators_logbook_200k)->Unit(benchmark::kMillisecond);

// The same contacts made into trees of values, as the reply once held
// them: the yardstick the context is compared with across runs.
void BM_ContactContextAsValues(benchmark::State& state, Logbook& (*logbook)()) {
    const auto cache = logbook().cache();
    const std::vector<const model::Qso*> station = busiest_station(logbook(), *cache);
    for (auto _ : state) {
        json::Value contacts = json::Value::array();
        for (const model::Qso* q : station) contacts.push_back(json::to_value(*q));
        benchmark::DoNotOptimize(contacts);
    }
    state.counters["earlier"] = static_cast<double>(station.size());
}
BENCHMARK_CAPTURE(BM_ContactContextAsValues, busiest_100k, operators_logbook_100k)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ContactContextAsValues, busiest_200k, operators_logbook_200k)->Unit(benchmark::kMillisecond);

// The first requests after the log is opened, sent together as the
// window sends them (a page of rows, the context, the recent rows, the
// map): until all are answered. Each iteration opens a fresh session, so
// the cache starts empty.
void BM_FirstRequestsTogether(benchmark::State& state) {
    Logbook& book = logbook_100k();
    const auto folder = book.dir.path() / "book";
    for (auto _ : state) {
        state.PauseTiming();
        auto session = std::make_shared<composition::HandledSession>(folder, book.storage.store);
        state.ResumeTiming();
        std::vector<std::thread> senders;
        senders.emplace_back([&] { dispatch::run_request(*session, rows_request("")); });
        senders.emplace_back([&] { dispatch::run_request(*session, rows_request("xq7")); });
        senders.emplace_back([&] {
            requests::ContactHistory r;
            r.call = "DL9ZZZ";
            dispatch::run_request(*session, r);
        });
        senders.emplace_back([&] { dispatch::run_request(*session, requests::MapRows{}); });
        for (std::thread& t : senders) t.join();
    }
}
BENCHMARK(BM_FirstRequestsTogether)->Unit(benchmark::kMillisecond)->UseRealTime();

using bench::status_mib;

// What fn measures, in milliseconds, run in a child process whose heap
// holds nothing of this one's work, as a freshly started window's does.
std::vector<double> in_fresh_process(const std::function<std::vector<double>()>& fn) {
    const std::string bytes = output_of_child([&](int out) {
        const std::vector<double> figures = fn();
        const auto size = static_cast<ssize_t>(figures.size() * sizeof(double));
        return write(out, figures.data(), static_cast<std::size_t>(size)) == size;
    });
    std::vector<double> figures(bytes.size() / sizeof(double));
    std::memcpy(figures.data(), bytes.data(), figures.size() * sizeof(double));
    return figures;
}

double ms_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The operator's log opened in a fresh process as the window opens it: the
// snapshot, then the recent contacts (a page of 60 rows, newest first,
// which comes before the whole log is read), then the context of a call as the operator types it; each counter is
// the time from the start until that answer came, and the whole contact cache is the timed figure. The
// same page asked for again, as the log screen asks once the cache is read (with the new-one marks),
// comes after it, outside the timing.
void BM_OpenLog(benchmark::State& state) {
    Logbook& book = operators_logbook_100k();
    const auto folder = book.dir.path() / "book";
    std::vector<double> figures, sums(5);
    for (auto _ : state) {
        figures = in_fresh_process([&] {
            const auto start = std::chrono::steady_clock::now();
            auto session = std::make_shared<composition::HandledSession>(folder, book.storage.store);
            dispatch::run_request(*session, requests::Snapshot{});
            const double snapshot_ms = ms_since(start);
            requests::Rows recent = rows_request("");
            recent.limit = 60;
            dispatch::run_request(*session, recent);
            const double recent_ms = ms_since(start);
            requests::ContactHistory context;
            context.call = "DL1ABC";
            dispatch::run_request(*session, context);
            const double context_ms = ms_since(start);
            {
                store::Store s = session::open_joined_store(*session);
                contact_cache::cached_contacts(session->slot<contact_cache::ContactCacheSlot>(), s);
            }
            const double cache_ms = ms_since(start);
            dispatch::run_request(*session, recent);
            return std::vector<double>{snapshot_ms, recent_ms, context_ms, cache_ms, ms_since(start)};
        });
        state.SetIterationTime(figures.at(3) / 1000.0);
        for (std::size_t i = 0; i < sums.size(); ++i) sums[i] += figures.at(i);
    }
    // Each the mean over the runs.
    const char* names[] = {"snapshot_ms", "recent_ms", "context_ms", "cache_ms", "page_ms"};
    for (std::size_t i = 0; i < sums.size(); ++i)
        state.counters[names[i]] = benchmark::Counter(sums[i], benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_OpenLog)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// The early page's own read: the 60 newest live contacts of the operator's
// log read by the order columns of its views, with their confirmations.
void BM_NewestViews(benchmark::State& state) {
    Logbook& book = operators_logbook_100k();
    store::Store s = session::open_joined_store(*book.session);
    for (auto _ : state) benchmark::DoNotOptimize(contact_cache::newest_views(s, 0, 60));
}
BENCHMARK(BM_NewestViews)->Unit(benchmark::kMillisecond);

// Floors of the opening: the rows of the views and confirmations tables
// read as they are, and the views read into their records as well, in a
// fresh process on one thread.
double open_floor_ms(Logbook& book, bool parse) {
    return in_fresh_process([&] {
               const auto start = std::chrono::steady_clock::now();
               store::Store s = session::open_joined_store(*book.session);
               std::size_t bytes = 0;
               std::vector<model::QsoView> views;
               for (const char* sql : {"SELECT json FROM views", "SELECT json FROM confirmations"}) {
                   store::Statement rows(s.connection, sql);
                   const bool of_views = std::string_view(sql).ends_with("views");
                   while (rows.step()) {
                       const std::string text = rows.text(0);
                       bytes += text.size();
                       if (parse && of_views) views.push_back(json::from_text<model::QsoView>(text));
                   }
               }
               benchmark::DoNotOptimize(bytes);
               return std::vector<double>{ms_since(start)};
           })
        .at(0);
}

void BM_OpenFloor(benchmark::State& state, bool parse) {
    Logbook& book = operators_logbook_100k();
    for (auto _ : state) state.SetIterationTime(open_floor_ms(book, parse) / 1000.0);
}
BENCHMARK_CAPTURE(BM_OpenFloor, read_rows, false)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_OpenFloor, read_and_parse_views, true)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

// The whole contact cache read alone in a fresh process (a session opened,
// nothing asked before it), each time right beside its floor (the views
// read and decoded on one thread) in another, the two taking turns to go
// first: the machine's load moves both alike, where floors and reads timed
// minutes apart differ by more than the figure. The timed figure is the
// read; the counters are the medians of each and of the ratio of each pair.
void BM_WholeReadBesideFloor(benchmark::State& state) {
    Logbook& book = operators_logbook_100k();
    const auto folder = book.dir.path() / "book";
    const auto read_ms = [&] {
        return in_fresh_process([&] {
                   const auto start = std::chrono::steady_clock::now();
                   composition::HandledSession session(folder, book.storage.store);
                   store::Store s = session::open_joined_store(session);
                   contact_cache::cached_contacts(session.slot<contact_cache::ContactCacheSlot>(), s);
                   return std::vector<double>{ms_since(start)};
               })
            .at(0);
    };
    std::vector<double> reads, floors, ratios;
    for (auto _ : state) {
        double read = 0, floor = 0;
        if (reads.size() % 2 == 0) {
            floor = open_floor_ms(book, true);
            read = read_ms();
        } else {
            read = read_ms();
            floor = open_floor_ms(book, true);
        }
        state.SetIterationTime(read / 1000.0);
        reads.push_back(read);
        floors.push_back(floor);
        ratios.push_back(read / floor);
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    state.counters["read_median_ms"] = median(reads);
    state.counters["floor_median_ms"] = median(floors);
    state.counters["ratio_median"] = median(ratios);
    state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
}
BENCHMARK(BM_WholeReadBesideFloor)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(6);

// The parts of the whole read beside the views: every confirmation record
// of the operator's log read and resolved, and those records laid over the
// log's views (the records' read included). Both use the cores as the
// whole read does; the CPU figure is the whole process's.
void BM_CurrentRecords(benchmark::State& state) {
    Logbook& book = operators_logbook_100k();
    store::Store s = session::open_joined_store(*book.session);
    for (auto _ : state) {
        projection::CurrentRecords records = projection::current_records(s.connection);
        state.PauseTiming();
        records = {};  // freed on another thread in the whole read
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CurrentRecords)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

void BM_OverlayConfirmations(benchmark::State& state) {
    Logbook& book = operators_logbook_100k();
    store::Store s = session::open_joined_store(*book.session);
    const std::vector<model::QsoView> read =
        projection::views_changed_since(s.connection, std::numeric_limits<std::int64_t>::min()).views;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<model::QsoView> views = read;
        state.ResumeTiming();
        logbooks::overlay_confirmations(s, views);
        state.PauseTiming();
        views.clear();  // not timed
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OverlayConfirmations)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();


// Resident memory with the log open, after a rows page, the map and a
// snapshot have loaded the cache and its derived state. Run it alone
// (--benchmark_filter=BM_ResidentMemory) for the process's own figure; the
// log is written by a child process, so VmHWM is the open log's peak.
void BM_ResidentMemory(benchmark::State& state) {
    malloc_trim(0);
    const double before = status_mib("VmRSS:");
    Logbook& book = logbook_100k();
    const double open = status_mib("VmRSS:");
    rows(book, rows_request("łódź"));
    dispatch::run_request(*book.session, requests::MapRows{});
    snapshot(book);
    malloc_trim(0);
    for (auto _ : state) benchmark::DoNotOptimize(book.cache());
    state.counters["VmRSS_MiB"] = status_mib("VmRSS:");
    state.counters["VmHWM_MiB"] = status_mib("VmHWM:");
    state.counters["cache_MiB"] = status_mib("VmRSS:") - open;
    state.counters["before_MiB"] = before;
    // What the allocator holds: in use, and free but kept in the heap.
    const struct mallinfo2 heap = mallinfo2();
    state.counters["heap_used_MiB"] = static_cast<double>(heap.uordblks + heap.hblkhd) / (1024.0 * 1024.0);
    state.counters["heap_free_MiB"] = static_cast<double>(heap.fordblks) / (1024.0 * 1024.0);
}
BENCHMARK(BM_ResidentMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
