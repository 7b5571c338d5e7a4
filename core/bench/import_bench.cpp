// An ADIF import of one operator's generated log (paper, LoTW and eQSL
// confirmations on the older contacts, so about 2.4 events per contact)
// through the request entry into a fresh logbook, at 100,000 and 200,000
// contacts, beside its floor: Ed25519 signing of the same event bodies and
// raw inserts of the same rows the import stored, in one transaction as the
// import has it. With --log the import reads the named file itself (or its
// first records, written as they stand, when it holds more). Counters: the
// contacts the import added and the events it wrote; the process's resident
// memory before the import, its peak during it (VmHWM) and its resident
// memory after it with the log open, each also as the rise over before.
// For the figures of one size, run it alone, with taskset -c 0,1 and a
// filter: the process's figures then hold nothing of other benchmarks.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "adif/writer.hpp"
#include "composition/session_services.hpp"
#include "crypto/keys.hpp"
#include "crypto/signature.hpp"
#include "dispatch/dispatch.hpp"
#include "json/json.hpp"
#include "logbooks/store.hpp"
#include "session/session.hpp"
#include "store/event.hpp"
#include "store/sqlite.hpp"
#include "store/support/identity_store.hpp"
#include "store/support/temp_folder.hpp"
#include "support/real_log.hpp"
#include "support/resident.hpp"

namespace {

using namespace korvale;


using bench::reset_peak;
using bench::status_mib;

// The file an import of n contacts reads: the generated log as the writer
// writes it, or the named file, as it stands when it holds no more than n
// records, else its first n records written to a file of their own.
struct AdifFile {
    store::testing::TempFolder dir;
    std::string path;

    explicit AdifFile(std::size_t n) {
        if (!bench::named_log_file().empty()) {
            const std::string bytes = read_file(bench::named_log_file());
            const std::string_view first = bench::first_records(bytes, n);
            if (first.size() == bytes.size()) {
                path = bench::named_log_file();
                return;
            }
            write(first);
            return;
        }
        write(adif::write_adif(bench::operators_log(n), "20261215 120000"));
    }

private:
    static std::string read_file(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in) throw Error("cannot read " + name);
        return bytes;
    }
    void write(std::string_view bytes) {
        path = (dir.path() / "log.adi").string();
        std::ofstream out(path, std::ios::binary);
        out << bytes;
        if (!out.flush()) throw Error("cannot write " + path);
    }
};

const AdifFile& file_of(std::size_t n) {
    static std::map<std::size_t, std::unique_ptr<AdifFile>> files;
    auto& file = files[n];
    if (!file) file = std::make_unique<AdifFile>(n);
    return *file;
}

struct Book {
    store::testing::TempFolder dir;
    store::testing::MemoryIdentities storage;
    std::filesystem::path folder = dir.path() / "book";
    std::shared_ptr<session::Session> session;

    Book() {
        { store::Store s = logbooks::init_store(folder, "shack", true, storage.store); }
        session = std::make_shared<composition::HandledSession>(folder, storage.store);
    }

    std::int64_t count(std::string_view table) {
        store::Store s = session::open_joined_store(*session);
        store::Statement q(s.connection, "SELECT COUNT(*) FROM " + std::string(table));
        q.step();
        return q.integer(0);
    }
};

requests::ImportAdif import_request(const AdifFile& file) {
    requests::ImportAdif r;
    r.path = file.path;
    return r;
}

// The contacts an import added, by its report; an import that added none
// measured nothing, and fails the benchmark.
std::uint64_t added_by(benchmark::State& state, const json::Value& report) {
    const std::uint64_t added = report.find("added")->as_u64();
    if (added == 0) state.SkipWithError("the import added no contact");
    return added;
}

void BM_ImportAdif(benchmark::State& state) {
    const AdifFile& file = file_of(static_cast<std::size_t>(state.range(0)));
    double before = 0, peak = 0, after = 0;
    std::int64_t events = 0;
    std::uint64_t added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto book = std::make_unique<Book>();
        malloc_trim(0);
        before = status_mib("VmRSS:");
        reset_peak();
        state.ResumeTiming();
        const json::Value report = dispatch::run_request(*book->session, import_request(file));
        state.PauseTiming();
        peak = status_mib("VmHWM:");
        after = status_mib("VmRSS:");
        added = added_by(state, report);
        events = book->count("events");
        book.reset();
        state.ResumeTiming();
    }
    state.counters["contacts"] = static_cast<double>(added);
    state.counters["events"] = static_cast<double>(events);
    state.counters["before_MiB"] = before;
    state.counters["peak_MiB"] = peak;
    state.counters["peak_rise_MiB"] = peak - before;
    state.counters["after_MiB"] = after;
    state.counters["after_rise_MiB"] = after - before;
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(added));
}
BENCHMARK(BM_ImportAdif)->Arg(100'000)->Arg(200'000)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

// A DXCC program for the program's result below, signed by the logbook.
constexpr std::string_view kProgram =
    "format: darered/2\nid: dxcc-mixed\nname: DXCC Mixed\nversion: 1\nrole: hunter\n"
    "filter:\n  confirmed_only: true\nscoring:\n  points: 1\n  unique_by: [dxcc]\n"
    "requirements:\n  minimum_score: 100\n";

// The process's resident memory after each big operation with the log of
// 100,000 contacts open, in the order an operator opens the screens: the
// import that fills it (and its peak), a page of 1,000 rows (which loads
// the contact cache), the full map, the statistics, the contest sessions,
// the LoTW sending view and a program's result (goal: 250 MB at the end,
// 400 MB at the import's peak). Run it alone for the process's own figure.
void BM_ResidentAfterOperations(benchmark::State& state) {
    const AdifFile& file = file_of(100'000);
    // The resident figure of a step, and the heap in use beside it.
    const auto step = [&](const std::string& name) {
        state.counters[name + "_MiB"] = status_mib("VmRSS:");
        const struct mallinfo2 heap = mallinfo2();
        state.counters[name + "_heap_MiB"] = static_cast<double>(heap.uordblks + heap.hblkhd) / (1024.0 * 1024.0);
    };
    for (auto _ : state) {
        Book book;
        malloc_trim(0);
        state.counters["before_MiB"] = status_mib("VmRSS:");
        reset_peak();
        state.counters["contacts"] =
            static_cast<double>(added_by(state, dispatch::run_request(*book.session, import_request(file))));
        step("import");
        state.counters["import_peak_MiB"] = status_mib("VmHWM:");
        requests::Rows page;
        page.sort = requests::RowsSort::time;
        page.descending = true;
        page.limit = 1000;
        dispatch::run_request(*book.session, page);
        step("page");
        dispatch::run_request(*book.session, requests::MapRows{});
        step("map");
        dispatch::run_request(*book.session, page);
        step("page_again");
        dispatch::run_request(*book.session, requests::Statistics{});
        step("statistics");
        dispatch::run_request(*book.session, requests::ContestSessions{});
        step("contest_sessions");
        dispatch::run_request(*book.session, requests::LotwSending{});
        step("lotw_sending");
        const json::Value program = dispatch::run_request(*book.session, requests::SignProgram{std::string(kProgram)});
        dispatch::run_request(*book.session, requests::PreviewProgram{program.find("text")->as_string(), ""});
        step("program");
        state.counters["peak_MiB"] = status_mib("VmHWM:");
        // Where the rest lies: free heap kept by the arenas, and pages of files.
        const struct mallinfo2 heap = mallinfo2();
        state.counters["heap_free_MiB"] = static_cast<double>(heap.fordblks) / (1024.0 * 1024.0);
        state.counters["file_MiB"] = status_mib("RssFile:");
    }
}
BENCHMARK(BM_ResidentAfterOperations)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

// The log screen's first requests, sent at once as the page sends them
// (the table's rows, asked again while the reply is an early page, the
// snapshot, the contest sessions, the LoTW sending view): the seconds until
// the table's rows come.
double first_requests(session::Session& session, const requests::Rows& page) {
    const auto started = std::chrono::steady_clock::now();
    std::atomic<double> table{0};
    std::vector<std::jthread> screen;
    screen.emplace_back([&] {
        for (;;) {
            const json::Value reply = dispatch::run_request(session, page);
            const json::Value* pending = reply.find("pending");
            if (!pending || !pending->as_bool()) break;
        }
        table = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    });
    screen.emplace_back([&] { dispatch::run_request(session, requests::Snapshot{}); });
    screen.emplace_back([&] { dispatch::run_request(session, requests::ContestSessions{}); });
    screen.emplace_back([&] { dispatch::run_request(session, requests::LotwSending{}); });
    screen.clear();
    return table.load();
}

// Those requests after an import into the log that the screen showed
// empty: the seconds until the table's rows come and until all have
// answered, the process's peak resident memory while they run and its
// resident memory after (goals: the table 1.5 s, the peak 400 MB). The
// floor: the same requests in a fresh session of the imported log, which
// reads it whole.
void BM_FirstRequestsAfterImport(benchmark::State& state) {
    const AdifFile& file = file_of(100'000);
    for (auto _ : state) {
        state.PauseTiming();
        Book book;
        requests::Rows page;
        page.sort = requests::RowsSort::time;
        page.descending = true;
        page.limit = 100;
        dispatch::run_request(*book.session, page);
        state.counters["contacts"] =
            static_cast<double>(added_by(state, dispatch::run_request(*book.session, import_request(file))));
        malloc_trim(0);
        state.counters["before_MiB"] = status_mib("VmRSS:");
        reset_peak();
        state.ResumeTiming();
        const auto started = std::chrono::steady_clock::now();
        state.counters["table_s"] = first_requests(*book.session, page);
        state.counters["all_s"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        state.counters["peak_MiB"] = status_mib("VmHWM:");
        state.counters["after_MiB"] = status_mib("VmRSS:");
        state.PauseTiming();
        const auto fresh = std::make_shared<composition::HandledSession>(book.folder, book.storage.store);
        state.counters["fresh_session_table_s"] = first_requests(*fresh, page);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstRequestsAfterImport)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

// The rows of every table the import writes, read back from a logbook the
// import filled, and the canonical body of each event to sign again.
struct StoredRows {
    struct Value {
        enum class Kind { null, integer, text } kind;
        std::string text;
        std::int64_t integer = 0;
    };
    struct Table {
        std::string name;
        std::vector<std::string> columns;
        std::vector<std::vector<Value>> rows;
        std::size_t column(std::string_view name) const {
            return static_cast<std::size_t>(std::find(columns.begin(), columns.end(), name) - columns.begin());
        }
    };
    std::vector<Table> tables;  // events, nodes, views, confirmations
    // (table, row) in the order one contact after another writes them: each
    // event with its node and confirmation, then the contact's view.
    std::vector<std::pair<std::size_t, std::size_t>> order;
    std::vector<std::string> bodies;
};

StoredRows stored_rows(Book& book) {
    StoredRows out;
    store::Store s = session::open_joined_store(*book.session);
    for (const char* name : {"events", "nodes", "views", "confirmations"}) {
        StoredRows::Table& table = out.tables.emplace_back();
        table.name = name;
        std::string select;
        store::Statement columns(s.connection, "SELECT name FROM pragma_table_info(?)");
        columns.bind(1, std::string_view(table.name));
        while (columns.step()) {
            const std::string column = columns.text(0);
            select += (select.empty() ? "SELECT " : ",") + ("typeof(" + column + "),CAST(" + column + " AS TEXT)");
            table.columns.push_back(column);
        }
        store::Statement q(s.connection, select + " FROM " + table.name);
        while (q.step()) {
            auto& row = table.rows.emplace_back();
            for (std::size_t i = 0; i < table.columns.size(); ++i) {
                const int at = static_cast<int>(2 * i);
                const std::string type = q.text(at);
                using Kind = StoredRows::Value::Kind;
                const Kind kind = type == "null" ? Kind::null : type == "integer" ? Kind::integer : Kind::text;
                std::string text = q.optional_text(at + 1).value_or("");
                const std::int64_t integer = kind == Kind::integer ? std::stoll(text) : 0;
                row.push_back({kind, std::move(text), integer});
            }
        }
    }
    const auto index = [&](std::size_t table, std::string_view column) {
        std::map<std::string, std::size_t> by;
        const StoredRows::Table& t = out.tables[table];
        for (std::size_t i = 0; i < t.rows.size(); ++i) by.emplace(t.rows[i][t.column(column)].text, i);
        return by;
    };
    const auto events = index(0, "id"), views = index(2, "id"), confirmations = index(3, "digest");
    const StoredRows::Table& nodes = out.tables[1];
    std::vector<std::size_t> by_ord(nodes.rows.size());
    for (std::size_t i = 0; i < by_ord.size(); ++i) by_ord[i] = i;
    std::sort(by_ord.begin(), by_ord.end(), [&](std::size_t a, std::size_t b) {
        return nodes.rows[a][nodes.column("ord")].integer < nodes.rows[b][nodes.column("ord")].integer;
    });
    for (std::size_t k = 0; k < by_ord.size(); ++k) {
        const auto& node = nodes.rows[by_ord[k]];
        const std::string& digest = node[nodes.column("digest")].text;
        out.order.emplace_back(0, events.at(digest));
        out.order.emplace_back(1, by_ord[k]);
        if (auto c = confirmations.find(digest); c != confirmations.end()) out.order.emplace_back(3, c->second);
        const std::string& entity = node[nodes.column("entity_id")].text;
        const bool last = k + 1 == by_ord.size() || nodes.rows[by_ord[k + 1]][nodes.column("entity_id")].text != entity;
        if (last) out.order.emplace_back(2, views.at(entity));
        out.bodies.push_back(
            json::to_canonical(json::from_text<store::SignedEvent>(
                                   out.tables[0].rows[events.at(digest)][out.tables[0].column("json")].text)
                                   .body));
    }
    return out;
}

void BM_ImportAdifFloor(benchmark::State& state) {
    const AdifFile& file = file_of(static_cast<std::size_t>(state.range(0)));
    StoredRows rows;
    std::uint64_t added = 0;
    {
        Book filled;
        added = added_by(state, dispatch::run_request(*filled.session, import_request(file)));
        rows = stored_rows(filled);
    }
    const crypto::SigningKey key = crypto::signing_key_from_secret(std::string(64, '7'));
    for (auto _ : state) {
        state.PauseTiming();
        auto book = std::make_unique<Book>();
        std::optional<store::Store> opened(session::open_joined_store(*book->session));
        store::Store& s = *opened;
        state.ResumeTiming();
        {
            store::Transaction tx(s.connection, store::Transaction::Kind::immediate);
            std::vector<store::Statement> inserts;
            for (const StoredRows::Table& table : rows.tables) {
                std::string sql = "INSERT INTO " + table.name + " VALUES (?";
                for (std::size_t i = 1; i < table.columns.size(); ++i) sql += ",?";
                inserts.emplace_back(s.connection, sql + ")");
            }
            std::size_t signed_events = 0;
            for (const auto& [t, r] : rows.order) {
                if (t == 0)
                    benchmark::DoNotOptimize(
                        crypto::sign_canonical(key, crypto::tag::event, rows.bodies[signed_events++]));
                store::Statement& insert = inserts[t];
                const auto& row = rows.tables[t].rows[r];
                insert.reset();
                for (std::size_t i = 0; i < row.size(); ++i) {
                    const StoredRows::Value& value = row[i];
                    const int at = static_cast<int>(i) + 1;
                    switch (value.kind) {
                        case StoredRows::Value::Kind::null: insert.bind(at, nullptr); break;
                        case StoredRows::Value::Kind::integer: insert.bind(at, value.integer); break;
                        case StoredRows::Value::Kind::text: insert.bind(at, std::string_view(value.text)); break;
                    }
                }
                insert.step();
            }
            tx.commit();
        }
        // Closed inside the clock, as the import closes its store.
        opened.reset();
        state.PauseTiming();
        book.reset();
        state.ResumeTiming();
    }
    state.counters["contacts"] = static_cast<double>(added);
    state.counters["events"] = static_cast<double>(rows.bodies.size());
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(added));
}
BENCHMARK(BM_ImportAdifFloor)->Arg(100'000)->Arg(200'000)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace
