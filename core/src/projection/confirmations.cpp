#include "projection/confirmations.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>
#include <set>
#include <tuple>

#include "base/error.hpp"
#include "base/memory.hpp"
#include "base/text.hpp"
#include "base/time.hpp"
#include "json/json.hpp"
#include "model/bands.hpp"
#include "model/callsign.hpp"
#include "model/confirmation_json.hpp"
#include "store/parallel.hpp"
#include "store/rows.hpp"

namespace korvale::projection {
namespace {

using store::Connection;
using store::Statement;

// digest, qso, timestamp, device, json
using RawRow = store::RowTexts<5>;

struct Record {
    std::string digest;
    Uuid qso;
    std::string timestamp;
    std::optional<UtcTime> instant;  // none when the text does not parse
    std::string device;
    model::Confirmation confirmation;
};

// Ranked by the instant the timestamp names, so that "2024-05-01 10:00:00Z"
// comes after "2024-05-01T09:00:00.000Z" although it sorts before it as
// text; then by the texts, the device and the digest, so every device picks
// the same winner.
bool winner_order(const Record* a, const Record* b) {
    return std::tie(a->instant, a->timestamp, a->device, a->digest) <
           std::tie(b->instant, b->timestamp, b->device, b->digest);
}

std::optional<UtcTime> instant_of(std::string_view timestamp) {
    const auto parsed = parse_rfc3339(timestamp);
    if (!parsed) return std::nullopt;
    return parsed->utc;
}

// The eight electronic channels: every channel of the table but the cards.
bool is_service_channel(std::string_view channel) {
    if (channel == "card_rcvd" || channel == "card_sent") return false;
    return std::any_of(kConfirmationChannels.begin(), kConfirmationChannels.end(),
                       [&](const ConfirmationChannel& c) { return c.channel == channel; });
}

}  // namespace

void insert_confirmation(Connection& connection, std::string_view digest, const Uuid& qso, std::string_view timestamp,
                         const Uuid& device, const model::Confirmation& record) {
    const std::string json = json::to_compact(record);
    const std::string qso_text = qso.to_string(), device_text = device.to_string();
    Statement stmt(connection,
                   "INSERT OR REPLACE INTO confirmations(digest,qso,channel,timestamp,device,json)\n"
                   "         VALUES (?,?,?,?,?,?)");
    store::bind_texts(stmt, {digest, qso_text, record.channel, timestamp, device_text, json});
    stmt.step();
}

ContactConfirmations qso_confirmations(Connection& connection, const std::optional<Uuid>& contact) {
    // Decoding is most of the cost of a whole log's rows: workers decode
    // one batch while the next is read. The first failing row in row order
    // fails the read.
    const store::Parallelism workers;
    constexpr std::size_t kBatch = 4096;
    struct Decoded {
        Record record;
        std::exception_ptr failure;
    };
    // Kept in batches: one growing list would move every record read so far
    // each time it grows, and the records must stay where they are.
    std::vector<std::vector<Record>> batches;
    {
        std::string sql = "SELECT digest, qso, timestamp, device, json FROM confirmations";
        std::string contact_text;
        if (contact) {
            sql += " WHERE qso=?";
            contact_text = contact->to_string();
        }
        Statement stmt(connection, sql);
        if (contact) store::bind_texts(stmt, {contact_text});
        store::pipelined_chunks<RawRow, Decoded>(
            [&](RawRow& r) {
                if (!stmt.step()) return false;
                r.read(stmt);
                return true;
            },
            [](RawRow& r) -> Decoded {
                try {
                    for (std::size_t i = 0; i < r.ends.size(); ++i) store::check_text(r.at(i), static_cast<int>(i));
                    auto qso = parse_uuid(r.at(1));
                    if (!qso) throw Error(qso.error());
                    auto confirmation = json::from_text<model::Confirmation>(r.at(4));
                    Record record{std::string(r.at(0)), *qso,
                                  std::string(r.at(2)), instant_of(r.at(2)),
                                  std::string(r.at(3)), std::move(confirmation)};
                    free_storage(r.bytes);  // given back on the worker
                    return {std::move(record), nullptr};
                } catch (...) {
                    return {{}, store::job_failure()};
                }
            },
            [&](RawRow&, Decoded& d) {
                if (d.failure) std::rethrow_exception(d.failure);
                if (batches.empty() || batches.back().size() == kBatch) batches.emplace_back().reserve(kBatch);
                batches.back().push_back(std::move(d.record));
            },
            kBatch, workers);
    }
    std::size_t count = 0;
    for (const auto& batch : batches) count += batch.size();
    std::set<std::string_view> replaced;
    for (const auto& batch : batches)
        for (const Record& r : batch) replaced.insert(r.confirmation.replaces.begin(), r.confirmation.replaces.end());

    // Grouped by contact and by the channel inside the record (the channel
    // column is not read), each group in winner order: one sort instead of
    // a tree of trees; the contacts are compared as words.
    struct Live {
        std::pair<std::uint64_t, std::uint64_t> contact;
        Record* record;
    };
    std::vector<Live> live;
    live.reserve(count);
    for (auto& batch : batches)
        for (Record& r : batch)
            if (!replaced.contains(r.digest)) live.push_back({ordered_words(r.qso), &r});
    replaced.clear();  // it points into the records, whose texts move on below
    const auto same_contact = [](const Live& a, const Live& b) { return a.contact == b.contact; };
    std::sort(live.begin(), live.end(), [&](const Live& a, const Live& b) {
        if (!same_contact(a, b)) return a.contact < b.contact;
        if (a.record->confirmation.channel != b.record->confirmation.channel)
            return a.record->confirmation.channel < b.record->confirmation.channel;
        return winner_order(a.record, b.record);
    });

    // Runs of whole contacts are built on workers, each record's texts
    // moved into its state and the rest freed there; the runs' entries are
    // then spliced in order, without copying.
    using Run = std::pair<std::size_t, std::size_t>;  // [first, last) of live
    std::vector<Run> runs;
    const std::size_t per = std::max<std::size_t>(1024, live.size() / (4 * workers.threads) + 1);
    for (std::size_t from = 0; from < live.size();) {
        std::size_t to = std::min(live.size(), from + per);
        while (to < live.size() && same_contact(live[to], live[to - 1])) ++to;
        runs.emplace_back(from, to);
        from = to;
    }
    auto parts = store::parallel_chunks<Run, ContactConfirmations>(
        runs,
        [&](const Run& run) {
            ContactConfirmations part;
            for (std::size_t from = run.first; from < run.second;) {
                std::size_t to = from + 1;
                while (to < run.second && same_contact(live[to], live[from]) &&
                       live[to].record->confirmation.channel == live[from].record->confirmation.channel)
                    ++to;
                Record& winner = *live[to - 1].record;
                ChannelState state{
                    winner.digest, {}, std::move(winner.confirmation.fields), std::move(winner.confirmation.matched)};
                state.digests.reserve(to - from);
                for (std::size_t i = from; i < to; ++i) state.digests.push_back(std::move(live[i].record->digest));
                if (part.empty() || part.rbegin()->first != winner.qso)
                    part.emplace_hint(part.end(), winner.qso, std::map<std::string, ChannelState>{});
                auto& states = part.rbegin()->second;
                states.emplace_hint(states.end(), std::move(winner.confirmation.channel), std::move(state));
                from = to;
            }
            for (std::size_t i = run.first; i < run.second; ++i) *live[i].record = Record{};
            return part;
        },
        nullptr, store::Parallelism{workers.threads, 2, 1});
    ContactConfirmations out;
    for (ContactConfirmations& part : parts)
        while (!part.empty()) out.insert(out.end(), part.extract(part.begin()));
    return out;
}

std::set<std::string> confirmation_digests(Connection& connection) {
    std::set<std::string> out;
    Statement stmt(connection, "SELECT digest FROM confirmations");
    while (stmt.step()) out.insert(stmt.text(0));
    return out;
}

std::optional<std::string_view> channel_of_field(std::string_view name) {
    if (name.empty()) return std::nullopt;
    for (const ConfirmationChannel& c : kConfirmationChannels)
        if (std::find(c.fields.begin(), c.fields.end(), name) != c.fields.end()) return c.channel;
    return std::nullopt;
}

std::map<std::string, std::map<std::string, std::string>> merge_confirmation_fields(const model::ExtraFields& fields) {
    std::map<std::string, std::map<std::string, std::string>> out;
    for (const auto& [name, value] : fields) {
        const auto channel = channel_of_field(name);
        if (!channel) continue;
        const std::string_view trimmed = text::trim(value);
        // A channel whose values are all blank gets no entry at all.
        if (!trimmed.empty()) out[std::string(*channel)].emplace(name, trimmed);
    }
    return out;
}

std::string confirmation_match_key(const model::Qso& qso) {
    std::string key = model::base_callsign(qso.station_callsign);
    key += '|';
    key += model::base_callsign(qso.call);
    key += '|';
    key += text::ascii_lower(text::trim(qso.band));
    key += '|';
    key += model::mode_group_of(qso.mode);
    key += '|';
    key += text::trim(qso.start_utc);
    return key;
}

namespace {

// The key's parts, up to one more than a key has; count is how many there
// were up to that.
struct KeyParts {
    std::array<std::string_view, 6> at;
    std::size_t count = 0;
};

KeyParts split_key(std::string_view key) {
    KeyParts parts;
    for (std::size_t start = 0; parts.count < parts.at.size();) {
        const std::size_t bar = key.find('|', start);
        parts.at[parts.count++] =
            key.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start);
        if (bar == std::string_view::npos) break;
        start = bar + 1;
    }
    return parts;
}

bool key_fits(std::string_view stored, std::string_view current) {
    const KeyParts parts = split_key(stored);
    if (parts.count != 5) return false;
    if (stored == current) return true;  // the contact as it was keyed, which nearly every record is read against
    const KeyParts own = split_key(current);
    if (own.count < 5) return false;
    for (std::size_t i = 0; i < 4; ++i)
        if (parts.at[i] != own.at[i]) return false;
    const auto a = instant_of(parts.at[4]), b = instant_of(own.at[4]);
    if (!a || !b) return parts.at[4] == own.at[4];
    const std::int64_t seconds = a->seconds > b->seconds ? a->seconds - b->seconds : b->seconds - a->seconds;
    return seconds / 60 <= 30;
}

}  // namespace

bool match_key_fits(std::string_view stored, const model::Qso& qso) {
    return key_fits(stored, confirmation_match_key(qso));
}

bool CountsFor::operator()(const ChannelState& state) const {
    if (!state.matched) return true;
    if (!key_) key_ = confirmation_match_key(qso_);
    return key_fits(*state.matched, *key_);
}

const ChannelState* CountsFor::on(const std::map<std::string, ChannelState>& states, std::string_view channel) const {
    const auto it = states.find(std::string(channel));
    return it != states.end() && (*this)(it->second) ? &it->second : nullptr;
}

void apply_confirmation_channels(std::vector<model::Confirmation>& records, const model::Qso& qso) {
    for (model::Confirmation& record : records) {
        if (is_service_channel(record.channel) && !record.fields.empty() && !record.matched)
            record.matched = confirmation_match_key(qso);
    }
}

}  // namespace korvale::projection
