// The projection of a logbook of 100,000 events: a batch of 1,000 new
// events admitted incrementally, against rebuilding everything.
#include <benchmark/benchmark.h>

#include "projection/project.hpp"
#include "projection/rebuild.hpp"
#include "projection/support/replica.hpp"
#include "store/replicated.hpp"

namespace {

using namespace korvale;
using store::EventType;

constexpr int kEvents = 100'000;
constexpr int kBatch = 1'000;

// Built once by setup() and shared by both benchmarks, so whatever one leaves in the connection
// the other sees.
struct Setup {
    store::testing::Logbook book;
    std::vector<std::pair<Uuid, std::string>> heads;  // contact, its head
    std::vector<projection::BatchEvent> later;        // edits, not yet admitted
    store::Connection c;
};

projection::BatchEvent batch_of(const store::testing::Made& m) {
    return {m.event, m.digest, json::to_canonical(m.event)};
}

// Four devices; three of every five events create a contact, the other two
// edit one created before.
Setup& setup() {
    // A function-local static runs this once, on the first call; both benchmarks call setup()
    // before their loops, so the building is not timed.
    static Setup s = [] {
        Setup s;
        for (int d = 0; d < 4; ++d) s.book.add_device("dev" + std::to_string(d));
        std::size_t next = 0;
        auto add = [&](int i) {
            const std::size_t dev = static_cast<std::size_t>(i % 4);
            // The second test keeps the modulo below from dividing by zero while there is no
            // contact to edit.
            if (i % 5 < 3 || s.heads.empty()) {
                Uuid qso = new_uuid_v4();
                auto m =
                    s.book.append(dev, EventType::qso_created, qso, model::put_change(store::testing::sample_qso(i)));
                s.heads.emplace_back(qso, m.digest);
                return m;
            }
            // Bound by reference, so the new digest set below lands in heads and a later edit
            // would name it as its parent. Edits go round the contacts in creation order, but
            // creations outpace them: the 40,000 stored edits reach only the first 40,000 of
            // 60,000 contacts, so none is edited twice.
            auto& [qso, head] = s.heads[next++ % s.heads.size()];
            auto m = s.book.append(dev, EventType::qso_updated, qso,
                                   model::put_change(store::testing::sample_qso(i + 1)), {head});
            head = m.digest;
            return m;
        };
        std::vector<store::testing::Made> stored;
        for (int i = 0; i < kEvents; ++i) stored.push_back(add(i));
        // Must follow the stored events: the same counters run on, so the batch holds 600 new
        // contacts and 400 first edits, starting at contact 40,000, whose creation is already
        // stored.
        for (int i = 0; i < kBatch; ++i) s.later.push_back(batch_of(add(kEvents + i)));
        s.c = projection::testing::open_replica(s.book);
        store::Transaction tx(s.c, store::Transaction::Kind::immediate);
        // Only the stored events are written to the replica; the batch stays in memory until a
        // benchmark hands it over.
        for (const auto& m : stored) store::write_digest_keyed(s.c, store::Table::events, json::to_canonical(m.event));
        projection::rebuild_projection(s.c, s.book.context(), nullptr);
        tx.commit();
        return s;
    }();
    return s;
}

void BM_ProjectBatchIncrementally(benchmark::State& state) {
    Setup& s = setup();
    for (auto _ : state) {
        store::Transaction tx(s.c, store::Transaction::Kind::immediate);
        auto outcome = projection::project_events(s.c, s.book.context(), s.later, true, false, nullptr);
        benchmark::DoNotOptimize(outcome.placed);
        tx.release();
    }
    // Counted in events, as in the rebuild, so the two rates compare directly although one pass
    // here covers 1,000 events and there 100,000.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kBatch);
}
BENCHMARK(BM_ProjectBatchIncrementally)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RebuildProjection(benchmark::State& state) {
    Setup& s = setup();
    for (auto _ : state) {
        store::Transaction tx(s.c, store::Transaction::Kind::immediate);
        projection::rebuild_projection(s.c, s.book.context(), nullptr);
        tx.release();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kEvents);
}
BENCHMARK(BM_RebuildProjection)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace
