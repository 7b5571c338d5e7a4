// Receiving 3,000 LoTW confirmations into a logbook of 10,000 and of
// 100,000 contacts, the report handed over from memory (no network): the
// first receive of a report, which writes its confirmations in one batch,
// and a receive of a report already taken in, which writes nothing. Beside
// them, in the same run, two floors over the same report and log: reading
// the report plus one hash lookup per record in an index of the contacts'
// keys, and the same with the logbook's views read as the receive must.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "adif/tokenizer.hpp"
#include "base/text.hpp"
#include "base/time.hpp"
#include "confirmation_match/match.hpp"
#include "logbooks/batches.hpp"
#include "logbooks/store.hpp"
#include "logbooks/view_queries.hpp"
#include "lotw/accounts.hpp"
#include "lotw/receive.hpp"
#include "store/meta_keys.hpp"
#include "store/rows.hpp"
#include "store/support/identity_store.hpp"
#include "store/support/temp_folder.hpp"

namespace {

using namespace korvale;

constexpr std::size_t kRecords = 3'000;
constexpr std::string_view kLogin = "Q5ABC";
constexpr int kRounds = 3;  // reports of disjoint contacts, one per first receive

std::string start_of(std::size_t i) {
    return format_rfc3339_seconds_z(
        UtcTime{days_from_civil(2020, 1, 1) * 86400 + static_cast<std::int64_t>(i) * 420, 0});
}

model::Qso contact(std::size_t i) {
    static const char* bands[] = {"20m", "40m", "15m", "10m"};
    static const char* modes[] = {"CW", "SSB", "FT8"};
    model::Qso q;
    q.station_callsign = q.operator_ = std::string(kLogin);
    q.call = "W" + std::to_string(i) + "X";
    q.start_utc = start_of(i);
    q.band = bands[i % 4];
    q.mode = modes[(i / 4) % 3];
    return q;
}

void put(std::string& out, std::string_view name, std::string_view value) {
    out += '<';
    out += name;
    out += ':' + std::to_string(value.size()) + '>';
    out += value;
    out += '\n';
}

// LoTW's report of round r: one record of every step-th contact from r on,
// most a minute or two off the logged start, some to the minute only, some
// for a portable call, some for calls the log does not have.
std::string report(std::size_t log_size, int round) {
    const std::size_t step = log_size / kRecords;
    std::string out = "ARRL Logbook of the World Status Report\n";
    put(out, "APP_LoTW_LASTQSL", "2024-06-01 10:00:0" + std::to_string(round));
    out += "<eoh>\n";
    for (std::size_t j = 0; j < kRecords; ++j) {
        const std::size_t i = j * step + static_cast<std::size_t>(round);
        const model::Qso q = contact(i);
        const std::string at = format_rfc3339_seconds_z(UtcTime{parse_rfc3339(q.start_utc)->utc.seconds + 90, 0});
        put(out, "APP_LoTW_OWNCALL", kLogin);
        put(out, "STATION_CALLSIGN", kLogin);
        std::string call = q.call;
        if (j % 10 == 3) call += "/P";
        if (j % 10 == 4) call = "Z" + std::to_string(i) + "Z";
        put(out, "CALL", call);
        put(out, "BAND", text::ascii_upper(q.band));
        put(out, "MODE", q.mode);
        put(out, "QSO_DATE", at.substr(0, 4) + at.substr(5, 2) + at.substr(8, 2));
        put(out, "TIME_ON", at.substr(11, 2) + at.substr(14, 2) + (j % 10 == 2 ? "" : at.substr(17, 2)));
        put(out, "QSL_RCVD", "Y");
        put(out, "QSLRDATE", "20240601");
        put(out, "APP_LoTW_RXQSL", "2024-06-01 09:00:00");
        out += "<eor>\n";
    }
    return out;
}

struct Book {
    store::testing::TempFolder dir;
    store::testing::MemoryIdentities storage;
    std::optional<store::Store> store;
    std::size_t size;
    std::vector<std::string> reports;

    explicit Book(std::size_t n) : size(n) {
        store.emplace(logbooks::init_store(dir.path() / "book", "shack", true, storage.store));
        std::vector<model::Qso> log;
        for (std::size_t i = 0; i < n; ++i) log.push_back(contact(i));
        logbooks::import_qsos_batch(*store, std::move(log), nullptr);
        const Uuid secret = new_uuid_v4();
        storage.store->create(secret, as_bytes(std::string_view("bench-password")));
        store::put_meta(store->connection, store::meta_key::lotw_accounts,
                        lotw::Accounts{{std::string(kLogin), {secret, ""}}});
        for (int r = 0; r < kRounds; ++r) reports.push_back(report(n, r));
    }
    confirmations::LotwReceiveResult receive(int round) {
        const lotw::LotwReportService service{
            .lotw_report_request = [this, round](std::string_view, std::string_view, std::string_view) {
                return reports[static_cast<std::size_t>(round)];
            }};
        return lotw::lotw_receive(*store, service, "2024-06-02", false, {});
    }
};

Book& book(std::size_t n) {
    static std::map<std::size_t, std::unique_ptr<Book>> books;
    auto& b = books[n];
    if (!b) b = std::make_unique<Book>(n);
    return *b;
}

void count(benchmark::State& state, const confirmations::LotwReceiveResult& r) {
    state.counters["confirmed"] = static_cast<double>(r.confirmed);
    state.counters["already"] = static_cast<double>(r.already);
    state.counters["unpaired"] = static_cast<double>(r.unpaired.size());
}

// Each iteration a report of contacts not yet confirmed.
void BM_LotwReceiveFirst(benchmark::State& state) {
    Book& b = book(static_cast<std::size_t>(state.range(0)));
    int round = 0;
    confirmations::LotwReceiveResult last;
    for (auto _ : state) last = b.receive(round++);
    count(state, last);
}
BENCHMARK(BM_LotwReceiveFirst)->Arg(10'000)->Arg(100'000)->Iterations(kRounds)->Unit(benchmark::kMillisecond);

// A report taken in before: every record pairs, nothing is written.
void BM_LotwReceiveAgain(benchmark::State& state) {
    Book& b = book(static_cast<std::size_t>(state.range(0)));
    confirmations::LotwReceiveResult last = b.receive(0);
    for (auto _ : state) last = b.receive(0);
    count(state, last);
}
BENCHMARK(BM_LotwReceiveAgain)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

std::string key_text(const model::Qso& q) {
    const auto key = confirmation_match::lotw_record_key(q, confirmation_match::KeyLevel::strict);
    return key[0] + '\x1f' + key[1] + '\x1f' + key[2] + '\x1f' + key[3];
}

// The least any receive does: read the report, index the contacts' keys,
// one lookup per record.
std::size_t floor_pass(const std::string& text, const std::vector<model::Qso>& contacts) {
    const adif::AdifRead read = adif::tokenize_adif(text, kLogin, false);
    std::unordered_map<std::string, std::size_t> index;
    index.reserve(contacts.size());
    for (std::size_t i = 0; i < contacts.size(); ++i) index.emplace(key_text(contacts[i]), i);
    std::size_t found = 0;
    for (const model::Qso& r : read.contacts) found += index.contains(key_text(r));
    return found;
}

void BM_LotwFloorParseAndLookup(benchmark::State& state) {
    Book& b = book(static_cast<std::size_t>(state.range(0)));
    std::vector<model::Qso> contacts;
    for (const auto& c : confirmation_match::collect_matching_contacts(logbooks::current_qso_views(*b.store)))
        contacts.push_back(c.qso);
    std::size_t found = 0;
    for (auto _ : state) benchmark::DoNotOptimize(found = floor_pass(b.reports[0], contacts));
    state.counters["found"] = static_cast<double>(found);
}
BENCHMARK(BM_LotwFloorParseAndLookup)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

void BM_LotwFloorWithViews(benchmark::State& state) {
    Book& b = book(static_cast<std::size_t>(state.range(0)));
    std::size_t found = 0;
    for (auto _ : state) {
        std::vector<model::Qso> contacts;
        for (auto& c : confirmation_match::collect_matching_contacts(logbooks::current_qso_views(*b.store)))
            contacts.push_back(std::move(c.qso));
        benchmark::DoNotOptimize(found = floor_pass(b.reports[0], contacts));
    }
    state.counters["found"] = static_cast<double>(found);
}
BENCHMARK(BM_LotwFloorWithViews)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace
