// Reading and writing one sync delta of about 3 MiB of signed events, beside
// its floor: parsing the same bytes into a plain tree (what the reader must
// hold before it sees the tag) and reading the bundle straight from bytes.
// Then whole rounds between two devices of one logbook: the first sync of
// 100,000 events into an empty second device, over an encrypted session in
// memory and over a loopback TCP connection to a second process (goal:
// within 1.5x of its floor, the Ed25519 verification of the same events on
// the machine's cores plus every row the first sync leaves behind inserted
// raw in one transaction; the loopback round reports its ratio to floor
// rounds run between its own), and an incremental sync of 100 new events
// into the 100,000 (goal 200 ms).
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "adif/support/generated_contacts.hpp"
#include "crypto/signature.hpp"
#include "json/value.hpp"
#include "logbooks/apply.hpp"
#include "logbooks/batches.hpp"
#include "logbooks/membership.hpp"
#include "logbooks/store.hpp"
#include "network/tcp.hpp"
#include "store/authorize.hpp"
#include "store/bundle.hpp"
#include "store/parallel.hpp"
#include "store/replicated.hpp"
#include "store/rows.hpp"
#include "store/support/identity_store.hpp"
#include "store/support/logbook.hpp"
#include "store/support/temp_folder.hpp"
#include "support/real_log.hpp"
#include "sync/answer.hpp"
#include "sync/message.hpp"
#include "sync/round.hpp"
#include "sync/support/memory_round.hpp"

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

// Two devices of one logbook: `a` holds an operator's 100,000 contacts
// (their events, confirmations among them, counted in `events`), `b` joined
// and holds nothing yet. b's empty folder is kept aside so that every first
// sync starts from it.
constexpr std::size_t kLogContacts = 100'000;

struct Pair {
    store::testing::TempFolder dir;
    store::testing::MemoryIdentities storage;
    std::optional<store::Store> a;
    Uuid a_device;
    std::filesystem::path empty_b;
    std::size_t events = 0;

    Pair() {
        a.emplace(logbooks::init_store(dir / "a", "shack", true, storage.store));
        a_device = store::load_identity(a->connection).device.id;
        {
            store::Store b = logbooks::init_store(dir / "empty-b", "rig", false, storage.store);
            const auto grants = logbooks::enroll_peer(*a, store::load_identity(b.connection).device, std::nullopt);
            logbooks::join_collection(b, store::require_context(*a), grants);
        }
        empty_b = dir / "empty-b";
        const auto log = bench::operators_log(kLogContacts);
        for (const model::Qso& q : log) events += logbooks::creation_event_count(q);
        constexpr std::size_t kBatch = 10'000;
        for (std::size_t from = 0; from < log.size(); from += kBatch) {
            const std::size_t to = std::min(log.size(), from + kBatch);
            logbooks::import_qsos_batch(
                *a, {log.begin() + static_cast<std::ptrdiff_t>(from), log.begin() + static_cast<std::ptrdiff_t>(to)},
                nullptr);
        }
    }

    // A fresh copy of the empty second device.
    store::Store fresh_b(const std::string& name) {
        const auto folder = dir / name;
        std::filesystem::remove_all(folder);
        std::filesystem::copy(empty_b, folder, std::filesystem::copy_options::recursive);
        return logbooks::open_store(folder, storage.store);
    }

    void round(store::Store& from, store::Store& to, const Uuid& to_device) {
        const std::string error = sync::testing::memory_round(from, to, to_device);
        if (error != "no error") throw Error(error);
    }
};

Pair& pair() {
    static Pair p;
    return p;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_Sync_FirstSync100k(benchmark::State& state) {
    Pair& p = pair();
    for (auto _ : state) {
        store::Store b = p.fresh_b("b");
        const auto start = std::chrono::steady_clock::now();
        p.round(b, *p.a, p.a_device);
        state.SetIterationTime(seconds_since(start));
    }
    state.counters["events"] = static_cast<double>(p.events);
}
BENCHMARK(BM_Sync_FirstSync100k)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// The signatures of a's events, their signed messages laid out beforehand,
// for the floors below.
struct Checked {
    crypto::SignatureInput input;
    std::string message;
};

std::vector<Checked> signature_checks(const std::vector<std::string>& texts) {
    std::vector<Checked> checks;
    for (const std::string& text : texts) {
        const auto event = json::from_text<store::SignedEvent>(text);
        const crypto::VerifyingKey key(event.signer);
        checks.push_back({key.check_texts(event.signer, event.signature),
                          crypto::signing_message(crypto::tag::event, json::to_canonical(event.body))});
    }
    return checks;
}

void check_on_every_core(const std::vector<Checked>& checks) {
    auto verified = store::parallel_chunks<Checked, bool>(
        checks,
        [](const Checked& c) {
            crypto::check_signed_message(c.input, c.message);
            return true;
        },
        nullptr, store::Parallelism{});
    benchmark::DoNotOptimize(verified);
}

// Part of the floor below, not the floor: the same signature checks, then
// the event rows alone inserted as they are into an empty second device's
// events table, in one transaction.
void BM_Sync_FirstSync100kEventRows(benchmark::State& state) {
    Pair& p = pair();
    const std::vector<std::string> texts = store::load_table_texts(p.a->connection, store::Table::events);
    const std::vector<Checked> checks = signature_checks(texts);
    for (auto _ : state) {
        store::Store b = p.fresh_b("event-rows-b");
        const auto start = std::chrono::steady_clock::now();
        check_on_every_core(checks);
        store::Transaction tx(b.connection, store::Transaction::Kind::immediate);
        for (const std::string& text : texts) store::write_digest_keyed(b.connection, store::Table::events, text);
        tx.commit();
        state.SetIterationTime(seconds_since(start));
    }
    state.counters["events"] = static_cast<double>(texts.size());
}
BENCHMARK(BM_Sync_FirstSync100kEventRows)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// The rows of one table of `a`, every value as text (or null): the column
// affinities turn them back into what they were.
struct TableRows {
    std::string insert;
    std::vector<std::vector<std::optional<std::string>>> rows;
};

TableRows table_rows(store::Connection& connection, const std::string& table) {
    std::vector<std::string> columns;
    {
        store::Statement info(connection, "SELECT name FROM pragma_table_info(?)");
        info.bind(1, std::string_view(table));
        while (info.step()) columns.push_back(info.text(0));
    }
    std::string select = "SELECT ", insert = "INSERT INTO " + table + " VALUES (";
    for (std::size_t i = 0; i < columns.size(); ++i) {
        select += (i ? ", CAST(" : "CAST(") + columns[i] + " AS TEXT)";
        insert += i ? ",?" : "?";
    }
    TableRows out{insert + ")", {}};
    store::Statement rows(connection, select + " FROM " + table + " ORDER BY rowid");
    while (rows.step()) {
        auto& row = out.rows.emplace_back();
        for (std::size_t i = 0; i < columns.size(); ++i) row.push_back(rows.optional_text(static_cast<int>(i)));
    }
    return out;
}

// Floor of the first sync: the signatures of the same events checked on
// every core, then every row a first sync leaves behind (events, the
// projection's nodes and views, the confirmations, the bucket hashes),
// copied from `a` as they are, with the indexes the schema keeps on them,
// in one transaction, committed. Parsing, checking contents, building views
// and the wire are left out.
struct Floor {
    std::vector<Checked> checks;
    std::vector<TableRows> tables;

    explicit Floor(Pair& p) : checks(signature_checks(store::load_table_texts(p.a->connection, store::Table::events))) {
        logbooks::sync_state_hash(*p.a);
        for (const char* table : {"events", "nodes", "views", "confirmations", "state_buckets"})
            tables.push_back(table_rows(p.a->connection, table));
    }

    // Seconds for one round of the floor into a fresh second device.
    double run(Pair& p) const {
        store::Store b = p.fresh_b("floor-b");
        const auto start = std::chrono::steady_clock::now();
        check_on_every_core(checks);
        store::Transaction tx(b.connection, store::Transaction::Kind::immediate);
        b.connection.execute_batch("DELETE FROM state_buckets");
        for (const TableRows& table : tables) {
            store::Statement insert(b.connection, table.insert);
            for (const auto& row : table.rows) {
                insert.reset();
                for (std::size_t i = 0; i < row.size(); ++i)
                    insert.bind(static_cast<int>(i + 1),
                                row[i] ? store::SqlValue(std::string_view(*row[i])) : store::SqlValue(nullptr));
                insert.step();
            }
        }
        tx.commit();
        return seconds_since(start);
    }
};

void BM_Sync_FirstSync100kFloor(benchmark::State& state) {
    Pair& p = pair();
    const Floor floor(p);
    for (auto _ : state) state.SetIterationTime(floor.run(p));
    state.counters["events"] = static_cast<double>(floor.checks.size());
}
BENCHMARK(BM_Sync_FirstSync100kFloor)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// The same round over a real socket: `a` answers in a child process of its
// own on 127.0.0.1, and the fresh second device dials it over direct TCP.
// Each round follows a round of the floor above, so that both meet the same
// machine: `x_floor` is the rounds' time over the floor's.
void BM_Sync_FirstSync100kLoopback(benchmark::State& state) {
    Pair& p = pair();
    const std::filesystem::path a_folder = p.dir / "a";
    const Floor floor(p);
    double floor_seconds = 0, round_seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        floor_seconds += floor.run(p);
        state.ResumeTiming();
        store::Store b = p.fresh_b("loopback-b");
        network::Socket listener = network::listen_tcp("127.0.0.1:0");
        const std::string address = "127.0.0.1:" + std::to_string(network::local_port(listener));
        const pid_t child = fork();
        if (child < 0) throw Error("fork");
        if (child == 0) {
            int status = 1;
            try {
                store::Store a = logbooks::open_store(a_folder, p.storage.store);
                auto accepted = network::accept_tcp(listener, std::chrono::seconds(60));
                if (accepted) {
                    sync::respond_session(a,
                                          std::make_unique<network::PrefixedTcpSession>(
                                              network::read_first_frame_route(std::move(*accepted))),
                                          {});
                    status = 0;
                }
            } catch (...) {
            }
            _exit(status);
        }
        const auto start = std::chrono::steady_clock::now();
        std::string error;
        try {
            sync::sync_with_peer(b, p.a_device, address, sync::TransportKind::direct_tcp,
                                 [&] { return network::dial_tcp_sync(address); });
        } catch (const Error& e) {
            error = e.full_text();
        }
        const double round = seconds_since(start);
        state.SetIterationTime(round);
        round_seconds += round;
        int status = 0;
        waitpid(child, &status, 0);
        if (!error.empty()) throw Error(error);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw Error("the answering process failed");
    }
    state.counters["events"] = static_cast<double>(p.events);
    state.counters["floor_ms"] = 1000 * floor_seconds / static_cast<double>(state.iterations());
    state.counters["x_floor"] = round_seconds / floor_seconds;
}
BENCHMARK(BM_Sync_FirstSync100kLoopback)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);


// 100 new contacts on `a`, written outside the timing, reach a second
// device that already holds the 100,000.
void BM_Sync_Incremental100(benchmark::State& state) {
    Pair& p = pair();
    store::Store b = p.fresh_b("synced-b");
    p.round(b, *p.a, p.a_device);
    adif::testing::ContactGenerator fresh(7, {.long_texts = false});
    for (auto _ : state) {
        logbooks::import_qsos_batch(*p.a, fresh.log(100), nullptr);
        const auto start = std::chrono::steady_clock::now();
        p.round(b, *p.a, p.a_device);
        state.SetIterationTime(seconds_since(start));
    }
}
BENCHMARK(BM_Sync_Incremental100)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

}  // namespace
