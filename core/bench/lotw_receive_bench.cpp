// Receiving 3,000 LoTW confirmations into a logbook of 10,000 and of
// 100,000 contacts, the report handed over from memory (no network): the
// first receive of a report, which writes its confirmations in one batch,
// and a receive of a report already taken in, which writes nothing. Beside
// them, in the same run, the floors over the same report and log: reading
// the report plus one hash lookup per record in an index of the contacts'
// keys; the same with the logbook's views read as the receive must, the
// floor of the repeated receive; and that plus the confirmations the first
// receive stores, written by prepared inserts, the floor of the first.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "adif/tokenizer.hpp"
#include "base/hash.hpp"
#include "base/text.hpp"
#include "base/time.hpp"
#include "confirmation_match/match.hpp"
#include "crypto/keys.hpp"
#include "json/json.hpp"
#include "logbooks/batches.hpp"
#include "logbooks/events.hpp"
#include "logbooks/store.hpp"
#include "logbooks/view_queries.hpp"
#include "lotw/accounts.hpp"
#include "lotw/receive.hpp"
#include "projection/chain_heads.hpp"
#include "projection/confirmations.hpp"
#include "store/event.hpp"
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
    Uuid secret = new_uuid_v4();

    explicit Book(std::size_t n) : size(n) {
        store.emplace(logbooks::init_store(dir.path() / "book", "shack", true, storage.store));
        std::vector<model::Qso> log;
        for (std::size_t i = 0; i < n; ++i) log.push_back(contact(i));
        logbooks::import_qsos_batch(*store, std::move(log), nullptr);
        storage.store->create(secret, as_bytes(std::string_view("bench-password")));
        store::put_meta(store->connection, store::meta_key::lotw_accounts,
                        lotw::Accounts{{std::string(kLogin), {secret, ""}}});
        for (int r = 0; r < kRounds; ++r) reports.push_back(report(n, r));
    }
    confirmations::LotwReceiveResult receive(int round, bool everything = false) {
        const lotw::LotwReportService service{
            .lotw_report_request = [this, round](std::string_view, std::string_view, std::string_view) {
                return reports[static_cast<std::size_t>(round)];
            }};
        return lotw::lotw_receive(*store, service, "2024-06-02", everything, {});
    }
};

// The receives' logbook of n contacts, or (floor) a second one built alike
// for the floor that writes.
Book& book(std::size_t n, bool floor = false) {
    static std::map<std::pair<std::size_t, bool>, std::unique_ptr<Book>> books;
    auto& b = books[{n, floor}];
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

std::string key_text(const model::Qso& q, confirmation_match::KeyLevel level = confirmation_match::KeyLevel::strict) {
    const auto key = confirmation_match::lotw_record_key(q, level);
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

// The floor of a receive that writes nothing.
void BM_LotwFloorAgain(benchmark::State& state) {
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
BENCHMARK(BM_LotwFloorAgain)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

// The least a first receive stores, by the plainest code, in one
// transaction: per confirmation its event signed as the receive signs it,
// the event's row, its node, its confirmation row and its contact's view
// stamped; then the buckets of the new events marked, the views' change
// counter and the download point. Before it, the report read, the views
// read, and one lookup per record by the relaxed key, which pairs here
// every record the receive confirms (the portable calls too). Returns the
// confirmations written.
std::size_t floor_first(Book& b, int round) {
    using confirmation_match::KeyLevel;
    const adif::AdifRead read = adif::tokenize_adif(b.reports[static_cast<std::size_t>(round)], kLogin, false);
    const std::vector<confirmation_match::MatchingContact> contacts =
        confirmation_match::collect_matching_contacts(logbooks::current_qso_views(*b.store));
    std::unordered_map<std::string, std::size_t> index;
    index.reserve(contacts.size());
    for (std::size_t i = 0; i < contacts.size(); ++i) index.emplace(key_text(contacts[i].qso, KeyLevel::relaxed), i);

    const auto writer = logbooks::authorize_writer(*b.store);
    const crypto::SigningKey key = crypto::signing_key_from_secret(writer->device.secrets.signing_secret.text());
    const Uuid device = writer->device.device.id;
    const std::string device_text = device.to_string();
    store::Connection& c = b.store->connection;
    store::Transaction tx(c, store::Transaction::Kind::immediate);
    std::optional<projection::DeviceHead> head = projection::latest_device_node(c, device);
    std::uint64_t sequence = head ? static_cast<std::uint64_t>(head->sequence) : 0;
    std::optional<std::string> previous;
    if (head) previous = head->digest;
    std::int64_t ord = [&] {
        store::Statement s(c, "SELECT COALESCE(MAX(ord), 0) FROM nodes");
        s.step();
        return s.integer(0);
    }();
    const std::int64_t changed =
        static_cast<std::int64_t>(store::load_meta<std::uint64_t>(c, store::meta_key::views_changed).value_or(0)) + 1;
    UtcTime now = system_clock().now();
    now.nanos = 0;
    const std::string timestamp = format_rfc3339_seconds_z(now);

    store::Statement insert_event(c, "INSERT INTO events(id,json) VALUES (?,?)");
    store::Statement insert_node(c,
                                 "INSERT INTO nodes(digest,device_id,sequence,previous,entity_id,event_id,parents,"
                                 "kind,creation,stub,valid,refused,ord) VALUES (?,?,?,?,?,?,'[]','confirm',0,0,1,0,?)");
    store::Statement insert_confirmation(
        c, "INSERT INTO confirmations(digest,qso,channel,timestamp,device,json) VALUES (?,?,'lotw_rcvd',?,?,?)");
    store::Statement stamp_view(c, "UPDATE views SET changed=? WHERE id=?");
    std::set<std::string> buckets;
    std::size_t written = 0;
    for (const model::Qso& r : read.contacts) {
        const auto found = index.find(key_text(r, KeyLevel::relaxed));
        if (found == index.end()) continue;
        const confirmation_match::MatchingContact& contact = contacts[found->second];
        model::Confirmation record{
            "lotw_rcvd",
            {{"LOTW_QSLRDATE", std::string(model::extra_field(r, "QSLRDATE"))}, {"LOTW_QSL_RCVD", "Y"}},
            {},
            projection::confirmation_match_key(contact.qso)};
        const std::string record_json = json::to_compact(record);
        store::Event event;
        event.format = std::string(store::kEventFormat);
        event.event_id = new_uuid_v4();
        event.collection_id = writer->context.collection;
        event.device_id = device;
        event.sequence = ++sequence;
        event.timestamp = timestamp;
        event.entity_id = contact.id;
        event.event_type = store::EventType::qso_confirmed;
        event.payload = model::confirm_change(std::move(record));
        event.previous_event_hash = previous;
        const std::string event_id = event.event_id.to_string(), contact_id = contact.id.to_string();
        const auto [signed_event, text] = store::sign_envelope_event(std::move(event), key);
        std::string digest = sha256_hex(text);

        insert_event.reset();
        insert_event.bind(1, std::string_view(digest));
        insert_event.bind(2, std::string_view(text));
        insert_event.step();
        insert_node.reset();
        insert_node.bind(1, std::string_view(digest));
        insert_node.bind(2, std::string_view(device_text));
        insert_node.bind(3, static_cast<std::int64_t>(sequence));
        insert_node.bind(4, previous ? store::SqlValue(std::string_view(*previous)) : store::SqlValue(nullptr));
        insert_node.bind(5, std::string_view(contact_id));
        insert_node.bind(6, std::string_view(event_id));
        insert_node.bind(7, ++ord);
        insert_node.step();
        insert_confirmation.reset();
        insert_confirmation.bind(1, std::string_view(digest));
        insert_confirmation.bind(2, std::string_view(contact_id));
        insert_confirmation.bind(3, std::string_view(timestamp));
        insert_confirmation.bind(4, std::string_view(device_text));
        insert_confirmation.bind(5, std::string_view(record_json));
        insert_confirmation.step();
        stamp_view.reset();
        stamp_view.bind(1, changed);
        stamp_view.bind(2, std::string_view(contact_id));
        stamp_view.step();
        buckets.insert(digest.substr(0, 2));
        previous = std::move(digest);
        ++written;
    }
    store::Statement mark(c,
                          "INSERT INTO state_buckets(tbl,bucket,hash) VALUES ('events',?,NULL)"
                          " ON CONFLICT(tbl,bucket) DO UPDATE SET hash=NULL");
    for (const std::string& bucket : buckets) {
        mark.reset();
        mark.bind(1, std::string_view(bucket));
        mark.step();
    }
    store::put_meta_json(c, store::meta_key::views_changed, std::to_string(changed));
    const std::string stamp = "2024-06-01 10:00:0" + std::to_string(round);
    store::put_meta(c, store::meta_key::lotw_accounts, lotw::Accounts{{std::string(kLogin), {b.secret, stamp}}});
    tx.commit();
    return written;
}

// The floor of a first receive, on a logbook of its own built alike; each
// iteration the report of the round the receive takes in that iteration.
// Afterwards every report is received again from its start: what the floor
// wrote must read back as the receive's own confirmations, each record
// the floor wrote found already confirmed and none confirmed anew.
void BM_LotwFloorFirst(benchmark::State& state) {
    Book& b = book(static_cast<std::size_t>(state.range(0)), true);
    int round = 0;
    std::vector<std::size_t> written;
    for (auto _ : state) written.push_back(floor_first(b, round++));
    for (std::size_t r = 0; r < written.size(); ++r) {
        const auto check = b.receive(static_cast<int>(r), true);
        if (check.confirmed != 0 || check.already != written[r]) {
            const std::string error =
                fmt::format("round {}: the floor wrote {}, the receive finds {} already and confirms {}", r, written[r],
                            check.already, check.confirmed);
            state.SkipWithError(error.c_str());
            return;
        }
    }
    state.counters["confirmed"] = static_cast<double>(written.back());
}
BENCHMARK(BM_LotwFloorFirst)->Arg(10'000)->Arg(100'000)->Iterations(kRounds)->Unit(benchmark::kMillisecond);

}  // namespace
