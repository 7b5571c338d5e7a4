// Classifying a 100,000-contact log against a 100,000-entry QRZ logbook
// (keys, indexes, exact pairs with their receipt fingerprints, near and
// missing contacts, spare and QRZ-only entries) beside its floor: one hash
// lookup per entry over the same keys, made beforehand, and the SHA-256 of
// every paired contact's receipt fingerprint, which the check stores, over
// its text made beforehand.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "base/hash.hpp"
#include "base/text.hpp"
#include "json/write.hpp"
#include "qrz/classify.hpp"
#include "qrz/fingerprint.hpp"
#include "support/real_log.hpp"

namespace {

using korvale::model::Qso;
namespace qrz = korvale::qrz;

constexpr std::size_t kContacts = 100'000;

const std::vector<Qso>& log_contacts() {
    static const std::vector<Qso> log = [] {
        std::vector<Qso> out = korvale::bench::operators_log(kContacts);
        for (Qso& q : out) q.station_callsign = "SP5AAA";
        return out;
    }();
    return log;
}

// The log as QRZ holds it: most entries exact, one in fifty three minutes
// off, one in a hundred absent and replaced by an entry the log lacks.
const std::vector<Qso>& qrz_entries() {
    static const std::vector<Qso> entries = [] {
        std::vector<Qso> out = log_contacts();
        for (std::size_t i = 0; i < out.size(); ++i) {
            Qso& e = out[i];
            e.fields.clear();
            e.fields.insert({"APP_QRZLOG_LOGID", std::to_string(i + 1)});
            e.fields.insert({"APP_QRZLOG_STATUS", i % 3 ? "N" : "C"});
            if (i % 50 == 7 && e.start_utc.size() >= 16 && e.start_utc[15] < '7') ++e.start_utc[15];
            if (i % 100 == 11) e.call = "QRZ" + std::to_string(i) + "X";
        }
        return out;
    }();
    return entries;
}

const std::vector<korvale::Uuid>& ids() {
    static const std::vector<korvale::Uuid> all = [] {
        std::vector<korvale::Uuid> out;
        for (std::size_t i = 0; i < kContacts; ++i) out.push_back(korvale::new_uuid_v4());
        return out;
    }();
    return all;
}

void BM_ClassifyQrzLogbook100k(benchmark::State& state) {
    const auto& live = log_contacts();
    const auto& entries = qrz_entries();
    const std::vector<Qso> trashed;
    std::size_t matched = 0;
    for (auto _ : state) {
        // The run moves the contacts it read and the entries it fetched in;
        // copying them here is no part of the classification.
        state.PauseTiming();
        std::vector<korvale::Uuid> live_ids = ids();
        std::vector<Qso> live_copy = live;
        qrz::AccountBook book{"SP5AAA", entries, {}};
        state.ResumeTiming();
        qrz::CheckContext c = qrz::qrz_check_context(std::move(live_ids), std::move(live_copy), trashed);
        c.fingerprint = qrz::qrz_receipt_fingerprint;
        qrz::classify_qrz_logbook(c, std::move(book), [](const Qso&) { return std::vector<Qso>{}; });
        matched = c.receipts.size();
        benchmark::DoNotOptimize(c.report.near_only);
        state.PauseTiming();
        { const qrz::CheckContext gone = std::move(c); }
        state.ResumeTiming();
    }
    state.counters["matched"] = static_cast<double>(matched);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * entries.size()));
}
BENCHMARK(BM_ClassifyQrzLogbook100k)->Unit(benchmark::kMillisecond);

struct KeyHash {
    std::size_t operator()(const qrz::ContactKey& k) const noexcept {
        std::size_t h = std::hash<std::string>{}(k.station);
        for (const std::string* part : {&k.call, &k.band, &k.mode, &k.minute})
            h = h * 1099511628211ULL ^ std::hash<std::string>{}(*part);
        return h;
    }
};

// The text qrz_receipt_fingerprint hashes.
std::string fingerprint_text(const Qso& q) {
    std::string text = "[";
    for (const std::string& item : {korvale::text::ascii_upper(q.station_callsign), korvale::text::ascii_upper(q.call),
                                    q.start_utc, korvale::text::ascii_lower(q.band), korvale::text::ascii_upper(q.mode),
                                    korvale::text::ascii_upper(q.submode)}) {
        korvale::json::write_escaped(text, item);
        text += ',';
    }
    text += q.frequency_hz ? std::to_string(*q.frequency_hz) : "null";
    return text + "]";
}

void BM_ClassifyFloorHashLookups100k(benchmark::State& state) {
    std::unordered_set<qrz::ContactKey, KeyHash> live;
    std::vector<std::string> texts;
    for (const Qso& q : log_contacts()) {
        live.insert(qrz::qrz_contact_key(q));
        texts.push_back(fingerprint_text(q));
    }
    if (korvale::sha256_hex(texts.front()) != qrz::qrz_receipt_fingerprint(log_contacts().front()))
        state.SkipWithError("the floor hashes another text");
    std::vector<qrz::ContactKey> keys;
    for (const Qso& e : qrz_entries()) keys.push_back(qrz::qrz_contact_key(e));
    std::size_t found = 0;
    for (auto _ : state) {
        found = 0;
        std::vector<std::string> fingerprints;
        for (std::size_t i = 0; i < keys.size(); ++i)
            if (live.contains(keys[i])) {
                ++found;
                fingerprints.push_back(korvale::sha256_hex(texts[i]));
            }
        benchmark::DoNotOptimize(fingerprints.data());
    }
    state.counters["found"] = static_cast<double>(found);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * keys.size()));
}
BENCHMARK(BM_ClassifyFloorHashLookups100k)->Unit(benchmark::kMillisecond);

}  // namespace
