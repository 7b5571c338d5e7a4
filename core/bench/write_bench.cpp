// Appending contact creations through the write path (check, sign, store,
// project, commit), one transaction each and in batches, beside the floor of
// the same work: Ed25519 signing of the same event bodies and raw inserts of
// the rows that one creation stores (events, nodes, views), with the same
// transaction boundaries. KORVALE_BENCH_WRITES sets the count (100,000).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/hash.hpp"
#include "crypto/signature.hpp"
#include "json/json.hpp"
#include "logbooks/batches.hpp"
#include "logbooks/store.hpp"
#include "logbooks/write.hpp"
#include "model/view_json.hpp"
#include "projection/project.hpp"
#include "store/authorize.hpp"
#include "store/support/identity_store.hpp"
#include "store/support/logbook.hpp"
#include "store/support/temp_folder.hpp"

namespace {

using namespace korvale;

// Both the import batches and the floor's batched transactions take this size, so the two stay
// comparable when it changes. It is also the smallest count a run accepts, which gives a batched
// run at least one full batch.
constexpr int kBatch = 1'000;

int write_count() {
    // atoi gives 0 for text that is no number, and the lower bound lifts that to 1,000, as it does
    // 50; 2,500 stays 2,500.
    if (const char* text = std::getenv("KORVALE_BENCH_WRITES")) return std::max(kBatch, std::atoi(text));
    return 100'000;
}

// With the write checks kept as a logbook session keeps them.
struct Book {
    // The order of the members matters: the store's initializer uses the folder and the
    // identities, so both must be declared before it, and it is destroyed before them.
    store::testing::TempFolder dir;
    store::testing::MemoryIdentities storage;
    store::Store store = logbooks::init_store(dir.path() / "book", "shack", true, storage.store);
    Book() { store.authorization = std::make_shared<store::WriteAuthorization>(); }
};

void BM_WriteOneEach(benchmark::State& state) {
    const int n = write_count();
    for (auto _ : state) {
        state.PauseTiming();
        Book book;
        state.ResumeTiming();
        // Each contact and its id are made while the clock runs, whereas the batched run builds
        // its contacts beforehand.
        for (int i = 0; i < n; ++i)
            logbooks::write_qso_change(book.store, new_uuid_v4(), model::put_change(store::testing::sample_qso(i)), {});
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * n);
}
// One iteration already covers the whole count. Real time is measured so that waiting for the disk
// counts, which CPU time would leave out.
BENCHMARK(BM_WriteOneEach)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

// Batches of kBatch new contacts, and the whole count as one batch.
void BM_WriteBatched(benchmark::State& state) {
    const int n = write_count();
    // The argument is a switch, not a size. With a count of 2,500, 1 gives batches of 1,000, 1,000
    // and 500, and 0 gives a single batch of 2,500.
    const int per_batch = static_cast<int>(state.range(0)) == 0 ? n : kBatch;
    for (auto _ : state) {
        state.PauseTiming();
        Book book;
        std::vector<std::vector<model::Qso>> batches;
        for (int done = 0; done < n; done += per_batch) {
            auto& batch = batches.emplace_back();
            for (int i = done; i < std::min(n, done + per_batch); ++i) batch.push_back(store::testing::sample_qso(i));
        }
        state.ResumeTiming();
        // Moving hands each batch over without copying its contacts inside the timing. The batches
        // are spent afterwards, so every iteration builds its own.
        for (auto& batch : batches) logbooks::import_qsos_batch(book.store, std::move(batch), nullptr);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * n);
}
// 1: batches of 1,000; 0: one batch of everything.
BENCHMARK(BM_WriteBatched)->Arg(1)->Arg(0)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

// The rows of one creation, made before the clock runs: the canonical event
// body to sign, and the node and view rows.
struct FloorRow {
    // The digest keys both the event row and the node row, and the entity ties the node to its
    // view. The signature is absent because signing belongs to the timed work.
    std::string body, digest, device, entity, event_id, view_json, view_digest;
};

// Appends the creations to a logbook separate from the store being measured and keeps only their
// texts, so neither building nor serializing them falls into the floor's time.
std::vector<FloorRow> floor_rows(int n, store::testing::Logbook& book, std::size_t dev) {
    std::vector<FloorRow> rows;
    rows.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const Uuid id = new_uuid_v4();
        const auto made =
            book.append(dev, store::EventType::qso_created, id, model::put_change(store::testing::sample_qso(i)));
        // The view carries a single entry, the creating event's digest, device and payload,
        // because each entity here gets exactly one event.
        model::QsoView view{id, false, false, {{made.digest, made.event.body.device_id, made.event.body.payload}}, {}};
        const model::ViewRow row = model::view_row(view);
        rows.push_back({json::to_canonical(made.event.body), made.digest, made.event.body.device_id.to_string(),
                        id.to_string(), made.event.body.event_id.to_string(), row.json, row.digest});
    }
    return rows;
}

// The transaction size is the only difference between the two floors: at 100,000 contacts, 1 means
// 100,000 commits and 1,000 means 100.
void floor_pass(benchmark::State& state, int per_transaction) {
    const int n = write_count();
    for (auto _ : state) {
        state.PauseTiming();
        Book book;
        store::testing::Logbook signer;
        const std::size_t dev = signer.add_device();
        const auto rows = floor_rows(n, signer, dev);
        // The key comes from the same device that appended the rows, so the signer written into
        // each event matches the device its body names.
        const crypto::SigningKey key = crypto::signing_key_from_secret(signer.member(dev).signing_secret);
        store::Connection& c = book.store.connection;
        state.ResumeTiming();
        // The three statements are prepared once and reused for every row, so the floor doesn't
        // pay for parsing SQL again with each transaction.
        store::Statement events(c, "INSERT INTO events(id,json) VALUES (?,?)");
        store::Statement nodes(c,
                               "INSERT INTO nodes(digest,device_id,sequence,previous,entity_id,event_id,parents,kind,"
                               "creation,stub,valid,refused,ord) VALUES (?,?,?,NULL,?,?,'[]','put',1,0,1,0,?)");
        store::Statement views(c, "INSERT INTO views(id,json,digest,state,changed) VALUES (?,?,?,0,?)");
        for (int done = 0; done < n; done += per_transaction) {
            store::Transaction tx(c, store::Transaction::Kind::immediate);
            for (int i = done; i < std::min(n, done + per_transaction); ++i) {
                const FloorRow& r = rows[static_cast<std::size_t>(i)];
                // The signed body goes into the event's text unchanged, so the stored bytes are
                // the very ones the signature covers.
                const std::string signature = crypto::sign_canonical(key, crypto::tag::event, r.body);
                std::string text = "{\"body\":" + r.body + ",\"signature\":\"" + signature + "\",\"signer\":\"" +
                                   key.public_key_hex() + "\"}";
                // A statement that has been stepped must be reset before SQLite accepts new
                // bindings.
                events.reset();
                events.bind(1, std::string_view(r.digest));
                events.bind(2, std::string_view(text));
                events.step();
                nodes.reset();
                nodes.bind(1, std::string_view(r.digest));
                nodes.bind(2, std::string_view(r.device));
                // Sequences count from 1 and the last column from 0: the first contact gets 1 here
                // and 0 there.
                nodes.bind(3, static_cast<std::int64_t>(i + 1));
                nodes.bind(4, std::string_view(r.entity));
                nodes.bind(5, std::string_view(r.event_id));
                nodes.bind(6, static_cast<std::int64_t>(i));
                nodes.step();
                views.reset();
                views.bind(1, std::string_view(r.entity));
                views.bind(2, std::string_view(r.view_json));
                views.bind(3, std::string_view(r.view_digest));
                views.bind(4, static_cast<std::int64_t>(i + 1));
                views.step();
            }
            tx.commit();
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * n);
}

void BM_WriteFloorOneEach(benchmark::State& state) { floor_pass(state, 1); }
BENCHMARK(BM_WriteFloorOneEach)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

// Stands beside the batched run with argument 1, which uses the same batch size.
void BM_WriteFloorBatched(benchmark::State& state) { floor_pass(state, kBatch); }
BENCHMARK(BM_WriteFloorBatched)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace
