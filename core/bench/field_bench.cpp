// A field-mode quick log on a logbook of 100,000 contacts, beside the plain
// log entry of the same contact on the same logbook, in the same run: both
// through their request entries, each iteration one contact. The draft the
// quick log takes is saved outside the clock, as the front end saves it
// while the operator types.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "composition/session_services.hpp"
#include "dispatch/dispatch.hpp"
#include "field/records.hpp"
#include "logbooks/batches.hpp"
#include "logbooks/store.hpp"
#include "model/field.hpp"
#include "store/presets.hpp"
#include "store/support/identity_store.hpp"
#include "store/support/logbook.hpp"
#include "store/support/temp_folder.hpp"

namespace {

using namespace korvale;
namespace fr = requests::field;

constexpr int kContacts = 100'000;
constexpr int kBatch = 1'000;

// Built once and shared by both benchmarks, so that each logs onto the same
// 100,000 contacts (and the few the other added).
struct Book {
    store::testing::TempFolder dir;
    store::testing::MemoryIdentities storage;
    std::shared_ptr<composition::HandledSession> session;
    Uuid activation;
    int next_call = 0;

    Book() {
        const auto folder = dir.path() / "book";
        Uuid profile;
        {
            store::Store s = logbooks::init_store(folder, "shack", true, storage.store);
            for (int done = 0; done < kContacts; done += kBatch) {
                std::vector<model::Qso> batch;
                for (int i = done; i < done + kBatch; ++i) batch.push_back(store::testing::sample_qso(i));
                logbooks::import_qsos_batch(s, std::move(batch), nullptr);
            }
            model::Operating op;
            op.station_callsign = "SP5ABC";
            op.operator_ = "SP5ABC";
            op.band = "20m";
            op.mode = "CW";
            profile = store::save_preset(s, std::nullopt, "Hill", op);
        }
        session = std::make_shared<composition::HandledSession>(folder, storage.store);
        const json::Value state = dispatch::run_field_request(*session, fr::Start{profile});
        activation = *parse_uuid(state.find("current")->find("id")->as_string());
    }
    std::string call() {
        const int n = next_call++;
        return "DL" + std::to_string(n % 10) + "K" + std::to_string(n % 1000);
    }
};

Book& book() {
    static Book b;
    return b;
}

void BM_FieldQuickLog(benchmark::State& state) {
    Book& b = book();
    for (auto _ : state) {
        state.PauseTiming();
        model::Draft draft;
        {
            store::Store s = session::open_joined_store(*b.session);
            draft = field::load_field_draft(s.connection, b.activation);
        }
        draft.entry.call = b.call();
        const json::Value saved = dispatch::run_field_request(*b.session, fr::SaveDraft{draft});
        draft = json::from_value<model::Draft>(*saved.find("draft"));
        state.ResumeTiming();
        benchmark::DoNotOptimize(dispatch::run_field_request(*b.session, fr::Log{draft.id, draft.revision}));
    }
}
BENCHMARK(BM_FieldQuickLog)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);

void BM_PlainLogEntry(benchmark::State& state) {
    Book& b = book();
    for (auto _ : state) {
        state.PauseTiming();
        requests::LogEntry entry;
        entry.id = new_uuid_v4();
        entry.entry.call = b.call();
        entry.entry.rst_sent = "599";
        entry.entry.rst_rcvd = "599";
        state.ResumeTiming();
        benchmark::DoNotOptimize(dispatch::run_request(*b.session, entry));
    }
}
BENCHMARK(BM_PlainLogEntry)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);

}  // namespace
