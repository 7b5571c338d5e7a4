#include "logbooks/view_queries.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>
#include <limits>
#include <optional>
#include <set>
#include <span>
#include <thread>
#include <tuple>

#include "base/error.hpp"
#include "base/text.hpp"
#include "base/threads.hpp"
#include "json/json.hpp"
#include "logbooks/write.hpp"
#include "model/bands.hpp"
#include "model/callsign.hpp"
#include "model/confirmation.hpp"
#include "model/view_json.hpp"
#include "store/meta_keys.hpp"
#include "store/parallel.hpp"
#include "store/replicated.hpp"
#include "store/rows.hpp"

namespace korvale::logbooks {
namespace {

using States = std::map<std::string, projection::ChannelState>;

// Above this many views one read of every record beats one read each.
constexpr std::size_t kPerViewReads = 64;

model::Qso* carried(model::Change& change) noexcept { return const_cast<model::Qso*>(change.contact()); }

using Records = std::span<const projection::CurrentRecord>;

// One contact's states, read as maps, in the form a whole read keeps them.
struct RecordsOf {
    std::vector<std::pair<std::string_view, std::string_view>> fields;
    std::vector<projection::CurrentRecord> records;

    explicit RecordsOf(const States* state) {
        if (!state) return;
        std::size_t count = 0;
        for (const auto& [channel, record] : *state) count += record.fields.size();
        fields.reserve(count);  // the records' spans point into it
        records.reserve(state->size());
        for (const auto& [channel, record] : *state) {
            const std::size_t first = fields.size();
            for (const auto& [name, value] : record.fields) fields.emplace_back(name, value);
            std::optional<std::string_view> matched;
            if (record.matched) matched = *record.matched;
            records.push_back({channel, std::span(fields).subspan(first, record.fields.size()), matched});
        }
    }
};

// The record's value of the field, or none.
std::optional<std::string_view> field_of(const projection::CurrentRecord& record, std::string_view name) {
    const auto it = std::lower_bound(record.fields.begin(), record.fields.end(), name,
                                     [](const auto& field, std::string_view n) { return field.first < n; });
    if (it == record.fields.end() || it->first != name) return std::nullopt;
    return it->second;
}

constexpr std::size_t kChannels = model::kConfirmationChannels.size();

// A name a channel owns, with its shared copy made once: laying a field
// then costs no lookup of its name.
struct OwnedName {
    std::size_t channel;
    std::string_view text;
    model::FieldName name;
};

// Every name the channels own, ascending, so that a contact's fields and
// the names laid over them are walked together in one pass.
const std::vector<OwnedName>& owned_names() {
    static const std::vector<OwnedName> names = [] {
        std::vector<OwnedName> out;
        for (std::size_t i = 0; i < kChannels; ++i)
            for (std::string_view field : model::kConfirmationChannels[i].fields)
                if (!field.empty()) out.push_back({i, field, model::FieldName(field)});
        std::sort(out.begin(), out.end(), [](const OwnedName& a, const OwnedName& b) { return a.text < b.text; });
        return out;
    }();
    return names;
}

std::size_t channel_index(std::string_view channel) {
    for (std::size_t i = 0; i < kChannels; ++i)
        if (model::kConfirmationChannels[i].channel == channel) return i;
    return kChannels;
}

// Only the records that count for this contact are laid over it: a stale
// one leaves the channel as the contact record itself carries it. Each
// channel's names then hold the record's values, and those it lacks are
// gone. The fields are kept for the log's life, so they are rebuilt in
// room made once for them, never grown or moved field by field.
void overlay_fields(model::Qso& qso, Records records, const projection::CountsFor& counts) {
    std::array<const projection::CurrentRecord*, kChannels> laid{};
    bool any = false;
    for (const projection::CurrentRecord& record : records) {
        const std::size_t i = channel_index(record.channel);
        if (i < kChannels && counts(record)) {
            laid[i] = &record;
            any = true;
        }
    }
    if (!any) return;
    // The owned names of the laid channels, in the fields' order, each with
    // its record's value or none.
    struct Laid {
        const OwnedName* name;
        std::optional<std::string_view> value;
    };
    std::array<Laid, 3 * kChannels> edits;
    std::size_t count = 0;
    std::array<std::size_t, kChannels> taken{};
    for (const OwnedName& owned : owned_names()) {
        const projection::CurrentRecord* record = laid[owned.channel];
        if (!record) continue;
        const std::optional<std::string_view> value = field_of(*record, owned.text);
        taken[owned.channel] += value ? 1 : 0;
        edits[count++] = {&owned, value};
    }
    // In place while no name comes or goes; else one walk into new room.
    auto& fields = qso.fields;
    std::size_t added = 0, removed = 0;
    auto at = fields.begin();
    for (std::size_t e = 0; e < count; ++e) {
        while (at != fields.end() && at->first < edits[e].name->name) ++at;
        const bool held = at != fields.end() && at->first == edits[e].name->name;
        if (held && edits[e].value)
            at->second.assign(*edits[e].value);
        else if (held)
            ++removed;
        else if (edits[e].value)
            ++added;
    }
    if (added + removed > 0) {
        model::ExtraFields merged;
        merged.reserve(fields.size() + added - removed);
        auto old = fields.begin();
        for (std::size_t e = 0; e < count; ++e) {
            const model::FieldName& name = edits[e].name->name;
            for (; old != fields.end() && old->first < name; ++old)
                merged.try_emplace(std::move(old->first), std::move(old->second));
            const bool held = old != fields.end() && old->first == name;
            if (edits[e].value) merged.try_emplace(name, held ? std::move(old->second) : std::string(*edits[e].value));
            if (held) ++old;
        }
        for (; old != fields.end(); ++old) merged.try_emplace(std::move(old->first), std::move(old->second));
        fields = std::move(merged);
    }
    // A record's field outside its channel's names (never written so, but
    // read as stored) is laid as it stands.
    for (std::size_t i = 0; i < kChannels; ++i) {
        if (!laid[i] || taken[i] == laid[i]->fields.size()) continue;
        for (const auto& [name, value] : laid[i]->fields) {
            if (const auto found = fields.find(name); found != fields.end())
                found->second.assign(value);
            else
                fields.try_emplace(name, value);
        }
    }
}

const States* state_of(const projection::ContactConfirmations& all, const Uuid& id) {
    const auto it = all.find(id);
    return it == all.end() ? nullptr : &it->second;
}

// The channel and field of a QRZ logbook confirmation.
constexpr std::string_view kQrzChannel = "qrz_rcvd", kQrzFlag = "APP_KORVALE_QRZ_QSL_RCVD";

// Whether there is a record and it carries the flag field with exactly "Y".
bool has_flag(const projection::CurrentRecord* record, std::string_view flag) {
    return record && field_of(*record, flag) == "Y";
}

// Every sound view in id order; damaged rows are left to the log's notice.
std::vector<model::QsoView> all_views(store::Connection& c) {
    std::vector<model::QsoView> out;
    store::Statement rows(c, "SELECT json, digest FROM views ORDER BY id");
    while (rows.step()) {
        try {
            if (auto view = projection::read_view_row(rows.text(0), rows.text(1))) out.push_back(std::move(*view));
        } catch (const Error&) {
            // Text that is not even UTF-8: damaged like any other.
        }
    }
    return out;
}

}  // namespace

namespace {

// Lays the records over the view as overlay_view_confirmations does, and
// answers whether the current contact's QRZ record counts and says it was
// received. The current contact's match key is made once for all its
// records: making it is most of the cost of a whole log's overlay.
bool overlay_counted(model::QsoView& view, Records records) {
    view.stale.clear();
    if (records.empty()) return false;
    const model::Qso* current = model::current_qso(view);
    std::optional<projection::CountsFor> counts;
    bool qrz = false;
    if (current) {
        counts.emplace(*current);
        qrz = has_flag(counts->on(records, kQrzChannel), kQrzFlag);
        for (const projection::CurrentRecord& record : records)
            if (!record.fields.empty() && !(*counts)(record)) view.stale.emplace_back(record.channel);
    }
    // Laying the fields over changes no part of the key.
    for (model::Variant& v : view.variants)
        if (model::Qso* qso = carried(v.change)) {
            if (qso == current)
                overlay_fields(*qso, records, *counts);
            else
                overlay_fields(*qso, records, projection::CountsFor(*qso));
        }
    return qrz;
}

}  // namespace

void overlay_view_confirmations(model::QsoView& view, const States* state) {
    overlay_counted(view, RecordsOf(state).records);
}

namespace {

// The views with the records read for them laid over, and the QRZ
// confirmations noted in qrz_received when given.
void overlay_read_confirmations(std::vector<model::QsoView>& views, const projection::CurrentRecords& all,
                                model::UuidSet* qrz_received) {
    // Each view finds its records among the contacts, which are in id
    // order, on the worker that lays them over it, on workers when there
    // are many.
    const auto& contacts = all.contacts();
    std::vector<std::size_t> positions(views.size());
    for (std::size_t i = 0; i < positions.size(); ++i) positions[i] = i;
    const std::vector<char> qrz = store::parallel_chunks<std::size_t, char>(
        positions,
        [&](std::size_t at) {
            model::QsoView& view = views[at];
            const auto it = std::lower_bound(contacts.begin(), contacts.end(), view.id,
                                             [](const auto& contact, const Uuid& id) { return contact.id < id; });
            const Records records = it != contacts.end() && it->id == view.id ? it->channels : Records{};
            return char{overlay_counted(view, records)};
        },
        nullptr, store::Parallelism{});
    if (qrz_received)
        for (std::size_t i = 0; i < views.size(); ++i)
            if (qrz[i]) qrz_received->insert(views[i].id);
}

}  // namespace

void overlay_confirmations(store::Store& store, std::vector<model::QsoView>& views, model::UuidSet* qrz_received) {
    if (views.size() > kPerViewReads) {
        overlay_read_confirmations(views, projection::current_records(store.connection), qrz_received);
        return;
    }
    for (model::QsoView& v : views) {
        const auto state = projection::qso_confirmations(store.connection, v.id);
        if (overlay_counted(v, RecordsOf(state_of(state, v.id)).records) && qrz_received) qrz_received->insert(v.id);
    }
}

std::vector<model::QsoView> current_qso_views(store::Store& store) {
    std::vector<model::QsoView> views = all_views(store.connection);
    overlay_confirmations(store, views);
    return views;
}

projection::ViewChanges changed_qso_views(store::Store& store, std::int64_t cursor, model::UuidSet* qrz_received) {
    projection::ViewChanges changes = projection::views_changed_since(store.connection, cursor);
    overlay_confirmations(store, changes.views, qrz_received);
    return changes;
}

namespace {

// What a read transaction sees of the views and their records: two
// transactions that see the same see the same data. The projection counts
// up views_changed with every write of either table (the view of each
// contact a record is added for is stamped) and renews views_version with
// a removal; the largest rowids and the count are kept besides.
struct SeenData {
    std::optional<std::string> changed, version;
    std::int64_t last_view = 0, last_record = 0, views = 0;
    bool operator==(const SeenData&) const = default;
};

SeenData seen_data(store::Connection& connection) {
    store::Statement s(
        connection,
        "SELECT (SELECT json FROM meta WHERE id=?1), (SELECT json FROM meta WHERE id=?2), "
        "(SELECT coalesce(max(rowid),0) FROM views), (SELECT coalesce(max(rowid),0) FROM confirmations), "
        "(SELECT count(*) FROM views)");
    store::bind_texts(s, {store::meta_key::views_changed, store::meta_key::views_version});
    if (!s.step()) throw Error("the views table cannot be read");
    return {s.optional_text(0), s.optional_text(1), s.integer(2), s.integer(3), s.integer(4)};
}

// How often a pair of read transactions is opened again before one
// connection reads everything.
constexpr int kPairTries = 3;

}  // namespace

projection::ViewChanges all_qso_views(store::Store& store, model::UuidSet* qrz_received,
                                      projection::CurrentRecords* spent, const std::function<void()>& between,
                                      std::optional<projection::ViewDigests>* digests) {
    constexpr std::int64_t from_start = std::numeric_limits<std::int64_t>::min();
    const std::filesystem::path file = store.connection.file();
    const auto on_one_connection = [&] {
        std::optional<store::Transaction> snapshot;
        if (!store.connection.in_transaction()) snapshot.emplace(store.connection, store::Transaction::Kind::deferred);
        auto changes = changed_qso_views(store, from_start, qrz_received);
        if (snapshot) snapshot->commit();
        return changes;
    };
    if (file.empty() || store.connection.in_transaction()) return on_one_connection();
    store::Connection second;
    for (int attempt = 0; attempt < kPairTries; ++attempt) {
        store::Transaction first(store.connection, store::Transaction::Kind::deferred);
        const SeenData seen = seen_data(store.connection);  // the first read fixes what the transaction sees
        if (seen.views <= static_cast<std::int64_t>(kPerViewReads)) {
            auto changes = changed_qso_views(store, from_start, qrz_received);
            first.commit();
            return changes;
        }
        if (between) between();
        if (!second) {
            second = store::open_connection(file, store::Connection::Mode::read_only);
            second.execute_batch("PRAGMA cache_size=-1024");  // read once, then closed
        }
        store::Transaction other(second, store::Transaction::Kind::deferred);
        if (seen_data(second) != seen) continue;  // a write came between the two: both see anew
        projection::CurrentRecords all;
        std::exception_ptr failure;
        projection::ViewChanges changes;
        {
            std::jthread records([&] {
                set_current_thread_name("korvale-records");
                try {
                    all = projection::current_records(second);
                } catch (...) {
                    failure = std::current_exception();
                }
            });
            if (digests) digests->emplace();
            changes = projection::views_changed_since(store.connection, from_start, {}, digests ? &**digests : nullptr,
                                                      static_cast<std::size_t>(seen.views));
        }
        if (failure) std::rethrow_exception(failure);
        other.commit();
        // Few sound views among the rows read their records one by one, as
        // changed_qso_views reads them.
        if (changes.views.size() > kPerViewReads)
            overlay_read_confirmations(changes.views, all, qrz_received);
        else
            overlay_confirmations(store, changes.views, qrz_received);
        first.commit();
        if (spent) *spent = std::move(all);
        return changes;
    }
    return on_one_connection();
}

model::QsoView load_qso_with_confirmations(store::Store& store, const Uuid& id) {
    model::QsoView view = load_qso_view(store, id);
    const auto state = projection::qso_confirmations(store.connection, id);
    overlay_view_confirmations(view, state_of(state, id));
    return view;
}

namespace {

using HeldEvents = std::map<std::string, store::SignedEvent, std::less<>>;

std::optional<model::Qso> shown_at(const HeldEvents& events, std::vector<std::string> heads) {
    std::set<std::string, std::less<>> seen;
    while (!heads.empty()) {
        std::vector<std::string> under;
        for (const std::string& digest : heads) {
            if (!seen.insert(digest).second) continue;
            const auto event = events.find(digest);
            if (event == events.end()) continue;  // erased, or never here
            const model::Change& change = event->second.body.payload;
            if (const model::Qso* qso = change.contact()) return *qso;
            if (change.kind() == model::ChangeKind::delete_)
                under.insert(under.end(), event->second.body.parents.begin(), event->second.body.parents.end());
        }
        // One step down the graph, in the order a view lists its variants.
        std::sort(under.begin(), under.end());
        under.erase(std::unique(under.begin(), under.end()), under.end());
        heads = std::move(under);
    }
    return std::nullopt;
}

}  // namespace

std::optional<model::Qso> content_shown_at(store::Connection& connection, const Uuid& id,
                                           std::vector<std::string> heads) {
    return shown_at(projection::qso_events_by_digest(connection, id), std::move(heads));
}

std::optional<model::Qso> content_at_graph_heads(store::Connection& connection, const Uuid& id) {
    const HeldEvents events = projection::qso_events_by_digest(connection, id);
    std::set<std::string, std::less<>> under;
    for (const auto& [digest, event] : events)
        if (event.body.payload.kind() != model::ChangeKind::confirm)
            under.insert(event.body.parents.begin(), event.body.parents.end());
    std::vector<std::string> heads;
    for (const auto& [digest, event] : events)
        if (event.body.payload.kind() != model::ChangeKind::confirm && !under.contains(digest)) heads.push_back(digest);
    return shown_at(events, std::move(heads));
}

std::optional<model::Qso> trashed_with_confirmations(store::Store& store, const model::QsoView& view) {
    if (!view.deleted || view.conflict) return std::nullopt;
    std::vector<std::string> heads;
    for (const model::Variant& v : view.variants) heads.push_back(v.head.text());
    std::optional<model::Qso> last = content_shown_at(store.connection, view.id, std::move(heads));
    if (!last) return std::nullopt;
    const auto state = projection::qso_confirmations(store.connection, view.id);
    if (const States* s = state_of(state, view.id))
        overlay_fields(*last, RecordsOf(s).records, projection::CountsFor(*last));
    return last;
}

namespace {

template <class Views>
std::map<Uuid, model::Qso> trashed_among(store::Store& store, const Views& views) {
    std::map<Uuid, model::Qso> out;
    for (const auto& held : views) {
        const model::QsoView& view = model::view_of(held);
        if (std::optional<model::Qso> qso = trashed_with_confirmations(store, view))
            out.emplace(view.id, std::move(*qso));
    }
    return out;
}

}  // namespace

std::map<Uuid, model::Qso> qsos_with_confirmations(store::Store& store) {
    // Only which contacts are in the trash matters here, so the views are
    // not overlaid: the contact taken from its events is.
    return trashed_among(store, all_views(store.connection));
}

std::map<Uuid, model::Qso> qsos_with_confirmations(store::Store& store, std::span<const model::QsoView> views) {
    return trashed_among(store, views);
}

std::map<Uuid, model::Qso> qsos_with_confirmations(store::Store& store, std::span<const model::SharedView> views) {
    return trashed_among(store, views);
}

std::set<Uuid> contacts_with_channel_flag(store::Store& store, const std::optional<model::UuidSet>& ids,
                                          std::string_view channel, std::string_view flag) {
    std::set<Uuid> out;
    const auto take = [&](const Uuid& id, Records records) {
        const projection::CurrentRecord* record = nullptr;
        for (const projection::CurrentRecord& r : records)
            if (r.channel == channel) record = &r;
        if (!has_flag(record, flag)) return;
        std::optional<model::QsoView> view;
        try {
            view = load_qso_view(store, id);
        } catch (const Error&) {
            return;  // a contact without a readable view carries nothing
        }
        const model::Qso* current = model::current_qso(*view);
        if (current && projection::CountsFor(*current)(*record)) out.insert(id);
    };
    if (ids && ids->size() <= kPerViewReads) {
        const std::set<Uuid> ordered(ids->begin(), ids->end());
        for (const Uuid& id : ordered) {
            const auto state = projection::qso_confirmations(store.connection, id);
            take(id, RecordsOf(state_of(state, id)).records);
        }
        return out;
    }
    const projection::CurrentRecords all = projection::current_records(store.connection);
    for (const projection::CurrentRecords::Contact& contact : all.contacts())
        if (!ids || ids->contains(contact.id)) take(contact.id, contact.channels);
    return out;
}

model::ConfirmationLabels qrz_confirmation_labels(store::Store& store, const std::optional<model::UuidSet>& ids) {
    model::ConfirmationLabels labels;
    for (const Uuid& id : contacts_with_channel_flag(store, ids, kQrzChannel, kQrzFlag))
        labels[id].push_back(std::string(model::kQrzSource));
    return labels;
}

std::int64_t count_open_activations(store::Connection& connection) {
    store::Statement s(connection,
                       "SELECT COUNT(*) FROM meta WHERE id LIKE 'field/session/%' AND "
                       "json_extract(json,'$.phase') != 'finished'");
    s.step();
    return s.integer(0);
}

std::int64_t count_activity_contacts_on_day(store::Connection& connection, std::string_view activity,
                                            std::string_view day) {
    store::Statement s(connection,
                       "SELECT COUNT(*) FROM views WHERE state=0 AND "
                       "json_extract(json,'$.variants[0].change.qso.fields.APP_KORVALE_ACTIVITY_ID')=?1 AND "
                       "substr(json_extract(json,'$.variants[0].change.qso.start_utc'),1,10)=?2");
    store::bind_texts(s, {activity, day});
    s.step();
    return s.integer(0);
}

bool same_trimmed_call_and_group(const model::Qso& qso, std::string_view qso_group, std::string_view call,
                                 std::string_view band, std::string_view group) {
    if (band.empty() || group.empty()) return false;
    return text::ascii_iequals(text::trim(qso.call), call) && model::same_band(qso.band, band) && qso_group == group;
}

bool same_call_and_mode_group(const model::Qso& qso, std::string_view call, std::string_view band,
                              std::string_view mode) {
    const std::string_view group = model::mode_group_of(mode);
    if (text::trim(band).empty() || group.empty()) return false;
    return same_trimmed_call_and_group(qso, model::mode_group_of(qso.mode), text::trim(call), text::trim(band), group);
}

bool on_day_and_activity(const model::Qso& qso, std::string_view day_prefix,
                         const std::optional<std::string>& activity) {
    if (!std::string_view(qso.start_utc).starts_with(day_prefix)) return false;
    if (!activity) return true;
    const auto it = qso.fields.find("APP_KORVALE_ACTIVITY_ID");
    return it != qso.fields.end() && it->second == *activity;
}

bool same_call_mode_day_and_activity(const model::Qso& qso, std::string_view call, std::string_view band,
                                     std::string_view mode, std::string_view day_prefix,
                                     const std::optional<std::string>& activity) {
    return same_call_and_mode_group(qso, call, band, mode) && on_day_and_activity(qso, day_prefix, activity);
}

}  // namespace korvale::logbooks
