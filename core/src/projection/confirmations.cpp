#include "projection/confirmations.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>
#include <set>
#include <span>
#include <tuple>

#include "base/error.hpp"
#include "base/text.hpp"
#include "base/time.hpp"
#include "json/json.hpp"
#include "model/bands.hpp"
#include "model/callsign.hpp"
#include "model/confirmation_json.hpp"
#include "store/parallel.hpp"
#include "store/rows.hpp"

namespace korvale::projection {

// Named rather than anonymous: the records read are held by
// CurrentRecords::Held.
namespace record_rows {

// A place in a record's texts.
struct Text {
    std::uint32_t at = 0, size = 0;
};

// One row as read, its texts one after another in one allocation: a whole
// log's rows are read, sorted and freed, and every allocation of each one
// counts.
struct Record {
    std::string texts;
    Uuid qso;
    Text digest, timestamp, device, channel, matched;
    // The channel's first sixteen bytes as words, which tell every channel
    // of the table apart without reading the texts: made on the worker, so
    // that grouping a whole log's records reads only the records.
    std::pair<std::uint64_t, std::uint64_t> channel_words;
    bool has_matched = false;
    std::uint32_t field_count = 0, piece_count = 0;
    // The fields' names and values by name, then the digests replaced: in
    // the record while they fit, as nearly every record's do, else all in
    // more.
    static constexpr std::size_t kInline = 6;
    std::array<Text, kInline> inline_pieces{};
    std::vector<Text> more;

    std::string_view at(Text t) const noexcept { return std::string_view(texts).substr(t.at, t.size); }
    std::span<const Text> pieces() const noexcept {
        return piece_count <= kInline ? std::span(inline_pieces).first(piece_count) : std::span(more);
    }
    std::string_view field_name(std::size_t i) const noexcept { return at(pieces()[2 * i]); }
    std::string_view field_value(std::size_t i) const noexcept { return at(pieces()[2 * i + 1]); }
    std::span<const Text> replaces() const noexcept { return pieces().subspan(2 * field_count); }
};

}  // namespace record_rows

namespace {

using store::Connection;
using store::Statement;

// digest, qso, timestamp, device, json
using RawRow = store::RowTexts<5>;
using record_rows::Record;
using record_rows::Text;

Record flat_record(const RawRow& row, const Uuid& qso, const model::Confirmation& c) {
    Record out;
    out.qso = qso;
    std::size_t total = row.at(0).size() + row.at(2).size() + row.at(3).size() + c.channel.size();
    if (c.matched) total += c.matched->size();
    for (const auto& [name, value] : c.fields) total += name.size() + value.size();
    for (const std::string& digest : c.replaces) total += digest.size();
    out.texts.reserve(total);
    const auto put = [&](std::string_view text) {
        const Text at{static_cast<std::uint32_t>(out.texts.size()), static_cast<std::uint32_t>(text.size())};
        out.texts += text;
        return at;
    };
    out.digest = put(row.at(0));
    out.timestamp = put(row.at(2));
    out.device = put(row.at(3));
    out.channel = put(c.channel);
    Uuid prefix;
    std::copy_n(c.channel.begin(), std::min(c.channel.size(), prefix.bytes.size()), prefix.bytes.begin());
    out.channel_words = prefix.words();
    if (c.matched) {
        out.matched = put(*c.matched);
        out.has_matched = true;
    }
    out.field_count = static_cast<std::uint32_t>(c.fields.size());
    out.piece_count = static_cast<std::uint32_t>(2 * c.fields.size() + c.replaces.size());
    const bool inline_ = out.piece_count <= Record::kInline;
    if (!inline_) out.more.reserve(out.piece_count);
    std::size_t next = 0;
    const auto piece = [&](std::string_view text) {
        if (inline_)
            out.inline_pieces[next++] = put(text);
        else
            out.more.push_back(put(text));
    };
    for (const auto& [name, value] : c.fields) {
        piece(name);
        piece(value);
    }
    for (const std::string& digest : c.replaces) piece(digest);
    return out;
}

std::optional<UtcTime> instant_of(std::string_view timestamp) {
    const auto parsed = parse_rfc3339(timestamp);
    if (!parsed) return std::nullopt;
    return parsed->utc;
}

// A record of a contact and channel with others: ranked by the instant
// the timestamp names, so that "2024-05-01 10:00:00Z" comes after
// "2024-05-01T09:00:00.000Z" although it sorts before it as text; then by
// the texts, the device and the digest, so every device picks the same
// winner.
struct Ranked {
    std::optional<UtcTime> instant;  // none when the text does not parse
    Record* record;
    auto key() const {
        return std::make_tuple(instant, record->at(record->timestamp), record->at(record->device),
                               record->at(record->digest));
    }
};

// The rows read and what is left of them once replacement is seen: live
// holds the unreplaced records grouped by contact and by the channel
// inside the record (the channel column is not read), each group in
// winner order, and groups their [first, last) in live.
struct Resolved {
    struct Live {
        std::pair<std::uint64_t, std::uint64_t> contact;
        // The channel's words and length (Record::channel_words).
        std::pair<std::uint64_t, std::uint64_t> channel;
        std::uint32_t channel_size;
        Record* record;
    };
    std::vector<std::vector<Record>> batches;
    std::vector<Live> live;
    std::vector<std::pair<std::size_t, std::size_t>> groups;
};

Resolved resolved_rows(Connection& connection, const std::optional<Uuid>& contact) {
    // Decoding is most of the cost of a whole log's rows: workers decode
    // one batch while the next is read. The first failing row in row order
    // fails the read.
    const store::Parallelism workers;
    constexpr std::size_t kBatch = 4096;
    struct Decoded {
        Record record;
        std::exception_ptr failure;
    };
    Resolved out;
    // Kept in batches: one growing list would move every record read so far
    // each time it grows, and the records must stay where they are.
    std::vector<std::vector<Record>>& batches = out.batches;
    {
        std::string sql = "SELECT digest, qso, timestamp, device, json FROM confirmations";
        std::string contact_text;
        if (contact) {
            sql += " WHERE qso=?";
            contact_text = contact->to_string();
        }
        Statement stmt(connection, sql);
        if (contact) store::bind_texts(stmt, {contact_text});
        // The buffers of rows already decoded take the next rows' bytes: a
        // fresh one for each row, freed on a worker, was most of the
        // reading thread's time.
        std::vector<std::string> spare;
        store::pipelined_chunks<RawRow, Decoded>(
            [&](RawRow& r) {
                if (!stmt.step()) return false;
                if (!spare.empty()) {
                    r.bytes = std::move(spare.back());
                    spare.pop_back();
                }
                r.read(stmt);
                return true;
            },
            [](RawRow& r) -> Decoded {
                try {
                    for (std::size_t i = 0; i < r.ends.size(); ++i) store::check_text(r.at(i), static_cast<int>(i));
                    auto qso = parse_uuid(r.at(1));
                    if (!qso) throw Error(qso.error());
                    return {flat_record(r, *qso, json::from_text<model::Confirmation>(r.at(4))), nullptr};
                } catch (...) {
                    return {{}, store::job_failure()};
                }
            },
            [&](RawRow& r, Decoded& d) {
                spare.push_back(std::move(r.bytes));
                if (d.failure) std::rethrow_exception(d.failure);
                if (batches.empty() || batches.back().size() == kBatch) batches.emplace_back().reserve(kBatch);
                batches.back().push_back(std::move(d.record));
            },
            kBatch, workers);
    }
    std::size_t count = 0;
    std::vector<std::string_view> replaced;
    for (const auto& batch : batches) {
        count += batch.size();
        for (const Record& r : batch)
            for (const Text digest : r.replaces()) replaced.push_back(r.at(digest));
    }
    std::sort(replaced.begin(), replaced.end());
    replaced.erase(std::unique(replaced.begin(), replaced.end()), replaced.end());

    // One sort instead of a tree of trees; the contacts are compared as
    // words.
    using Live = Resolved::Live;
    std::vector<Live>& live = out.live;
    live.reserve(count);
    for (auto& batch : batches)
        for (Record& r : batch)
            if (replaced.empty() || !std::binary_search(replaced.begin(), replaced.end(), r.at(r.digest)))
                live.push_back({r.qso.words(), r.channel_words, r.channel.size, &r});
    constexpr std::uint32_t kPrefix = 16;
    const auto channel_of = [](const Live& l) { return l.record->at(l.record->channel); };
    const auto channel_less = [&](const Live& a, const Live& b) {
        if (a.channel != b.channel) return a.channel < b.channel;
        if (a.channel_size <= kPrefix && b.channel_size <= kPrefix) return a.channel_size < b.channel_size;
        return channel_of(a) < channel_of(b);
    };
    const auto same_channel = [&](const Live& a, const Live& b) {
        return a.channel == b.channel && a.channel_size == b.channel_size &&
               (a.channel_size <= kPrefix || channel_of(a) == channel_of(b));
    };
    std::sort(live.begin(), live.end(), [&](const Live& a, const Live& b) {
        if (a.contact != b.contact) return a.contact < b.contact;
        return channel_less(a, b);
    });
    // Only a channel with several records needs its winner ranked, and
    // only then are timestamps read.
    std::vector<Ranked> ranked;
    for (std::size_t from = 0; from < live.size();) {
        std::size_t to = from + 1;
        while (to < live.size() && live[to].contact == live[from].contact && same_channel(live[to], live[from])) ++to;
        if (to - from > 1) {
            ranked.clear();
            for (std::size_t i = from; i < to; ++i)
                ranked.push_back({instant_of(live[i].record->at(live[i].record->timestamp)), live[i].record});
            std::sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) { return a.key() < b.key(); });
            for (std::size_t i = from; i < to; ++i) live[i].record = ranked[i - from].record;
        }
        out.groups.emplace_back(from, to);
        from = to;
    }
    return out;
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
    const Resolved read = resolved_rows(connection, contact);
    ContactConfirmations out;
    for (const auto& [from, to] : read.groups) {
        const Record& winner = *read.live[to - 1].record;
        ChannelState state{std::string(winner.at(winner.digest)), {}, {}, std::nullopt};
        if (winner.has_matched) state.matched.emplace(winner.at(winner.matched));
        state.digests.reserve(to - from);
        for (std::size_t i = from; i < to; ++i) {
            const Record& r = *read.live[i].record;
            state.digests.emplace_back(r.at(r.digest));
        }
        for (std::size_t i = 0; i < winner.field_count; ++i)
            state.fields.emplace_hint(state.fields.end(), winner.field_name(i), winner.field_value(i));
        if (out.empty() || out.rbegin()->first != winner.qso)
            out.emplace_hint(out.end(), winner.qso, std::map<std::string, ChannelState>{});
        auto& states = out.rbegin()->second;
        states.emplace_hint(states.end(), winner.at(winner.channel), std::move(state));
    }
    return out;
}

struct CurrentRecords::Held {
    std::vector<std::vector<record_rows::Record>> batches;
};

CurrentRecords::CurrentRecords() = default;
CurrentRecords::CurrentRecords(CurrentRecords&&) noexcept = default;
CurrentRecords& CurrentRecords::operator=(CurrentRecords&&) noexcept = default;
CurrentRecords::~CurrentRecords() = default;

CurrentRecords current_records(Connection& connection) {
    Resolved read = resolved_rows(connection, std::nullopt);
    CurrentRecords out;
    std::size_t fields = 0;
    for (const auto& group : read.groups) fields += read.live[group.second - 1].record->field_count;
    // Sized first: the records' spans point into these lists.
    out.fields_.reserve(fields);
    out.records_.reserve(read.groups.size());
    for (const auto& [from, to] : read.groups) {
        const Record& winner = *read.live[to - 1].record;
        const std::size_t first = out.fields_.size();
        for (std::size_t i = 0; i < winner.field_count; ++i)
            out.fields_.emplace_back(winner.field_name(i), winner.field_value(i));
        std::optional<std::string_view> matched;
        if (winner.has_matched) matched = winner.at(winner.matched);
        out.records_.push_back(
            {winner.at(winner.channel), std::span(out.fields_).subspan(first, winner.field_count), matched});
        const CurrentRecord* record = &out.records_.back();
        if (out.contacts_.empty() || out.contacts_.back().id != winner.qso)
            out.contacts_.push_back({winner.qso, std::span(record, 0)});
        auto& channels = out.contacts_.back().channels;
        channels = std::span(channels.data(), channels.size() + 1);
    }
    out.held_ = std::make_unique<CurrentRecords::Held>();
    out.held_->batches = std::move(read.batches);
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
    std::string key;
    // Made for nearly every contact of a whole read: one allocation, not
    // one for each time the text outgrows its room.
    key.reserve(qso.station_callsign.size() + qso.call.size() + qso.band.size() + qso.start_utc.size() + 16);
    key += model::base_callsign(qso.station_callsign);
    key += '|';
    key += model::base_callsign(qso.call);
    key += '|';
    key += model::band_key(qso.band);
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
    return fits(state.matched ? std::optional<std::string_view>(*state.matched) : std::nullopt);
}

bool CountsFor::fits(const std::optional<std::string_view>& matched) const {
    if (!matched) return true;
    if (!key_) {
        key_ = confirmation_match_key(qso_);
        whole_key_ = split_key(*key_).count == 5;
    }
    // A stored key equal to the contact's, as nearly every one is, fits
    // when it has a key's five parts, without splitting it again.
    if (*matched == *key_) return whole_key_;
    return key_fits(*matched, *key_);
}

const ChannelState* CountsFor::on(const std::map<std::string, ChannelState>& states, std::string_view channel) const {
    const auto it = states.find(std::string(channel));
    return it != states.end() && (*this)(it->second) ? &it->second : nullptr;
}

const CurrentRecord* CountsFor::on(std::span<const CurrentRecord> records, std::string_view channel) const {
    const auto it = std::lower_bound(records.begin(), records.end(), channel,
                                     [](const CurrentRecord& r, std::string_view c) { return r.channel < c; });
    return it != records.end() && it->channel == channel && (*this)(*it) ? &*it : nullptr;
}

void apply_confirmation_channels(std::vector<model::Confirmation>& records, const model::Qso& qso) {
    for (model::Confirmation& record : records) {
        if (is_service_channel(record.channel) && !record.fields.empty() && !record.matched)
            record.matched = confirmation_match_key(qso);
    }
}

}  // namespace korvale::projection
