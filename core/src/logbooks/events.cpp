/*
 * Turns changes to contacts into signed, hash-chained events and passes them to the projection
 * within one write transaction. An EventWrite is built first; it settles authorization, takes the
 * write lock and then reads the device's chain head. A caller reads the stored view, checks the
 * heads it was given, plans which events the change needs, pushes them through the writer,
 * projects the queue and commits last. The planning functions decide between a contact event,
 * confirmation records or both by comparing fields channel by channel. The remaining functions
 * measure how many events fit and bound the events that wait for predecessors.
 */
#include "logbooks/events.hpp"

#include <algorithm>

#include "base/error.hpp"
#include "base/hash.hpp"
#include "json/json.hpp"
#include "logbooks/messages.hpp"
#include "model/view_json.hpp"
#include "projection/feed.hpp"
#include "projection/project.hpp"
#include "store/messages.hpp"
#include "store/replicated.hpp"
#include "store/rows.hpp"

namespace korvale::logbooks {

// A store with a session authorization answers through it and may share one result among writers;
// otherwise the checks run afresh on each call. The shared pointer lets the result outlive this
// call, which EventWrite relies on for its context.
std::shared_ptr<const store::WriterChecks> authorize_writer(store::Store& store) {
    if (store.authorization) return store.authorization->authorize(store);
    return std::make_shared<const store::WriterChecks>(store::check_writer(store));
}

// Runs the real checks and reads the outcome from the error, so the answer follows the same rules
// as a write. Errors without the mark are swallowed here and give the same empty result as
// success.
std::optional<std::string> write_blocked_reason(store::Store& store) {
    try {
        authorize_writer(store);
    } catch (const Error& e) {
        if (e.carries(store::kKeysNotOnThisComputer)) return e.message();
    }
    return std::nullopt;
}

// Members are initialized in the order the class declares them, and that order matters:
// authorization comes before BEGIN IMMEDIATE, and the writer reads the chain head only once the
// lock is held. Read earlier, the head could be outdated by another writer and two events could
// claim one sequence number.
EventWrite::EventWrite(store::Store& store, const Clock& clock)
    : authorized_(authorize_writer(store)),
      connection_(store.connection),
      transaction_(connection_, store::Transaction::Kind::immediate),
      writer_(connection_, authorized_->context, authorized_->device, clock) {}

// Taking the queue empties the writer but keeps its chain head, so events pushed after this call
// continue the chain and a second call hands over only those.
void EventWrite::project(bool force, const store::ProgressFn& progress) {
    project(writer_.take_queue(), force, progress);
}

void EventWrite::project(std::vector<projection::BatchEvent> events, bool force, const store::ProgressFn& progress) {
    const auto outcome =
        projection::project_events(connection_, authorized_->context, std::move(events), true, force, progress);
    // A deferred event would be stored without its effect in the views, so the write fails as a
    // whole. The throw skips commit(), and the transaction drops what was inserted.
    if (!outcome.deferred.empty()) throw Error("missing previous event; retry complete sync");
}

// Keeps two cases apart: no row gives an empty result, while a row that cannot be read throws. A
// caller can therefore take an empty result to mean that the contact has no stored view.
std::optional<model::QsoView> read_view(store::Connection& connection, const Uuid& id) {
    const std::string key = id.to_string();
    store::Statement row(connection, "SELECT json, digest FROM views WHERE id=?");
    row.bind(1, std::string_view(key));
    if (!row.step()) return std::nullopt;
    std::optional<model::QsoView> view;
    try {
        view = projection::read_view_row(row.text(0), row.text(1));
    } catch (const Error&) {
        // Text that is not even UTF-8: damaged like any other.
    }
    if (!view) throw Error(messages::contact_record_damaged(key));
    return view;
}

// Only the caller's list is sorted, so the comparison relies on the view holding its variants in
// ascending head order. With variants a and b, the list b, a passes; a alone fails on size, and a,
// a fails at the second place. Without a view only an empty list passes.
void check_current_heads(const std::optional<model::QsoView>& view, std::vector<std::string>& expected) {
    std::sort(expected.begin(), expected.end());
    bool same = view ? expected.size() == view->variants.size() : expected.empty();
    if (same && view)
        for (std::size_t i = 0; i < expected.size(); ++i) same = same && expected[i] == view->variants[i].head;
    if (!same) throw Error("stale or incomplete heads: read QSO and explicitly select current heads");
}

// The pointer leads into the view, so it is valid only as long as the view lives unchanged. It is
// null for a view without variants and for a first variant of another kind, such as a deletion.
const model::Qso* first_variant_qso(const model::QsoView& view) {
    if (view.variants.empty()) return nullptr;
    const model::Change& change = view.variants.front().change;
    if (const auto* put = std::get_if<model::PutChange>(&change.value)) return &put->qso;
    if (const auto* restore = std::get_if<model::RestoreChange>(&change.value)) return &restore->qso;
    return nullptr;
}

EventWriter::EventWriter(store::Connection& connection, const store::Context& context,
                         const store::DeviceSecrets& device, const Clock& clock)
    : key_(crypto::signing_key_from_secret(device.secrets.signing_secret.text())),
      collection_(context.collection),
      device_(device.device.id),
      head_(projection::latest_device_node(connection, device.device.id)) {
    // Clearing the nanoseconds cuts the time: 12:00:05.9 becomes 12:00:05. It is read once, so a
    // write that takes long still gives its events one time.
    UtcTime now = clock.now();
    now.nanos = 0;
    timestamp_ = format_rfc3339_seconds_z(now);
}

void EventWriter::push_signed_event(const Uuid& contact, store::EventType type, model::Change change,
                                    std::vector<std::string> parents) {
    store::Event event;
    event.format = std::string(store::kEventFormat);
    event.event_id = new_uuid_v4();
    event.collection_id = collection_;
    event.device_id = device_;
    // A device without a head starts at 1 with no previous hash. After a head with sequence 7 the
    // event gets 8 and carries the digest of event 7, which is what links the chain.
    event.sequence = head_ ? static_cast<std::uint64_t>(head_->sequence) + 1 : 1;
    event.timestamp = timestamp_;
    event.entity_id = contact;
    event.event_type = type;
    event.payload = std::move(change);
    if (head_) event.previous_event_hash = head_->digest;
    event.parents = std::move(parents);

    // The digest is taken over the signed text, and that same text is queued. The next event names
    // this digest as its predecessor, so text and digest must stay together.
    auto [signed_event, text] = store::sign_envelope_event(std::move(event), key_);
    std::string digest = sha256_hex(text);
    // Built before the push, which moves the event and the digest away.
    projection::DeviceHead head{device_, static_cast<std::int64_t>(signed_event.body.sequence), digest,
                                signed_event.body.previous_event_hash};
    queue_.push_back(projection::BatchEvent{std::move(signed_event), std::move(digest), std::move(text)});
    // Moved only once the event is queued, so a failure leaves the chain as it was.
    head_ = std::move(head);
}

// Each record is checked just before it is signed. If the third of three fails, the first two are
// already queued and the chain head stands after them, so the caller has to abandon the write
// rather than go on with it.
void EventWriter::push_confirmation_events(const Uuid& contact, std::vector<model::Confirmation> records) {
    for (model::Confirmation& record : records) {
        if (auto checked = model::check_confirmation(record); !checked) throw checked.error();
        push_signed_event(contact, store::EventType::qso_confirmed, model::confirm_change(std::move(record)), {});
    }
}

// Each channel is compared with one baseline, and equal fields give no record. If the baseline
// holds a date and the new fields lack the channel, the record has empty fields, which is how a
// confirmation is cleared. Without stored state or previous fields the baseline is empty, so each
// filled channel gives a record.
std::vector<model::Confirmation> confirmation_fields_for_view(
    const ChannelFields& fresh, const std::map<std::string, projection::ChannelState>* stored,
    const ChannelFields* previous, const model::Qso& shown) {
    static const std::map<std::string, std::string> kNone;
    const projection::CountsFor counts(shown);
    std::vector<model::Confirmation> out;
    for (const model::ConfirmationChannel& c : model::kConfirmationChannels) {
        const std::string channel(c.channel);
        const std::map<std::string, std::string>* baseline = &kNone;
        std::vector<std::string> replaces;
        const projection::ChannelState* state = nullptr;
        if (stored) {
            if (auto it = stored->find(channel); it != stored->end()) state = &it->second;
        }
        // Taken even when the state does not count for the shown contact, so a new record also
        // supersedes the stale ones of its channel.
        if (state) replaces = state->digests;
        if (state && counts(*state)) {
            baseline = &state->fields;
        } else if (previous) {
            if (auto it = previous->find(channel); it != previous->end()) baseline = &it->second;
        }
        const auto now = fresh.find(channel);
        const std::map<std::string, std::string>& fields = now == fresh.end() ? kNone : now->second;
        if (fields == *baseline) continue;
        out.push_back(model::Confirmation{channel, fields, std::move(replaces), std::nullopt});
    }
    return out;
}

// For example, if the previous version held channel X with a date, a record for X with that same
// date is carried; one with another date, or for a channel it lacked, goes to the others.
std::pair<std::vector<model::Confirmation>, std::vector<model::Confirmation>> split_carried_confirmations(
    std::vector<model::Confirmation> records, const ChannelFields& previous) {
    std::pair<std::vector<model::Confirmation>, std::vector<model::Confirmation>> out;
    for (model::Confirmation& record : records) {
        const auto it = previous.find(record.channel);
        const bool carried = it != previous.end() && it->second == record.fields;
        (carried ? out.first : out.second).push_back(std::move(record));
    }
    return out;
}

namespace {

// The contact's confirmation fields, grouped by channel and trimmed, taken
// out of its field map.
ChannelFields take_confirmation_fields(model::Qso& qso) {
    // The merge has to come before the erase, which removes the fields it reads. Afterwards the
    // contact holds none of them, so two contacts treated this way compare by their other content
    // alone.
    ChannelFields out = projection::merge_confirmation_fields(qso.fields);
    erase_if(qso.fields, [](const auto& entry) { return projection::channel_of_field(entry.first).has_value(); });
    return out;
}

}  // namespace

// Creation needs no stored state and always yields a contact event. Correction first tests whether
// the contact apart from its confirmations is unchanged, and then drops the contact event if there
// are records. Restore, or a correction without a previous version, measures against the stored
// state alone. On return the confirmation fields are out of the contact in each mode.
QsoEventPlan plan_qso_events(store::Connection& connection, const Uuid& contact, model::Qso& qso, PlanMode mode,
                             const std::optional<model::Qso>& previous) {
    const ChannelFields fresh = take_confirmation_fields(qso);
    if (mode == PlanMode::creation) {
        auto records = confirmation_fields_for_view(fresh, nullptr, nullptr, qso);
        projection::apply_confirmation_channels(records, qso);
        return {true, std::move(records)};
    }

    const projection::ContactConfirmations all = projection::qso_confirmations(connection, contact);
    const auto found = all.find(contact);
    // Points into the map above, which must live until the records are built.
    const std::map<std::string, projection::ChannelState>* stored = found == all.end() ? nullptr : &found->second;

    const bool with_previous = mode == PlanMode::correction && previous.has_value();
    // An edit is measured against what the view showed, which counted only
    // the records that fit the stored contact; a restore or a resolved
    // conflict has no one stored contact, and the content coming back
    // stands in for it.
    const model::Qso& shown = previous ? *previous : qso;
    ChannelFields before;
    if (with_previous) {
        // A copy, because the previous version is still needed whole for its own records below.
        model::Qso copy = *previous;
        before = take_confirmation_fields(copy);
        if (copy == qso) {
            auto records = confirmation_fields_for_view(fresh, stored, &before, shown);
            // An edit that changes nothing at all leaves this list empty and falls through, so it
            // still gets a contact event.
            if (!records.empty()) {
                projection::apply_confirmation_channels(records, qso);
                return {false, std::move(records)};
            }
        }
    }

    // No previous fields are passed this time, so a channel whose stored state does not count has
    // an empty baseline. Its fields then give a record even when the edit left them alone, and the
    // split below sorts those out.
    auto records = confirmation_fields_for_view(fresh, stored, nullptr, shown);
    if (!with_previous) {
        projection::apply_confirmation_channels(records, qso);
        return {true, std::move(records)};
    }
    // Carried records are applied against the previous contact, whose fields they repeat, and the
    // others against the new one. Carried ones come first in the result.
    auto [carried, others] = split_carried_confirmations(std::move(records), before);
    projection::apply_confirmation_channels(carried, *previous);
    projection::apply_confirmation_channels(others, qso);
    carried.insert(carried.end(), std::make_move_iterator(others.begin()), std::make_move_iterator(others.end()));
    return {true, std::move(carried)};
}

// Counts stored nodes only; events still queued in a writer are not included. A count at or past
// the limit gives 0, which also keeps the unsigned result from wrapping.
std::uint64_t remaining_event_capacity(store::Connection& connection) {
    store::Statement s(connection, "SELECT COUNT(*) FROM nodes");
    s.step();
    const std::int64_t used = s.integer(0);
    return used >= store::kCollectionEventLimit ? 0 : static_cast<std::uint64_t>(store::kCollectionEventLimit - used);
}

// A contact with two filled channels takes 3 events, and one without confirmations takes 1.
std::size_t creation_event_count(const model::Qso& qso) {
    std::size_t events = 1;
    for (const auto& [channel, fields] : projection::merge_confirmation_fields(qso.fields))
        if (!fields.empty()) ++events;
    return events;
}

std::uint64_t contact_room(std::span<const model::Qso> contacts, std::uint64_t events_left) {
    std::vector<std::size_t> events;
    events.reserve(contacts.size());
    for (const model::Qso& qso : contacts) events.push_back(creation_event_count(qso));
    return contact_room_for_events(events, events_left);
}

// With counts 1, 3, 2 and 5 events left, the running total goes 1, 4, 6, so 2 contacts fit. With 6
// left all fit and the result is 6, a number of events, since a further contact takes at least
// one. An empty list returns the events left.
std::uint64_t contact_room_for_events(std::span<const std::size_t> events, std::uint64_t events_left) {
    std::uint64_t used = 0, fitting = 0;
    for (const std::size_t n : events) {
        used += n;
        if (used > events_left) return fitting;
        ++fitting;
    }
    return events_left;
}

// The count is checked first because it is cheap. For three events the size starts at 4: two
// brackets and two commas.
void check_pending_dependencies(std::span<const store::SignedEvent> events) {
    if (events.size() > kPendingEventLimit) throw Error("pending dependencies exceed 16384 events");
    // "[" and "]", a comma between elements, and each element measured
    // against what is left of the budget.
    std::size_t used = 2 + (events.empty() ? 0 : events.size() - 1);
    for (const store::SignedEvent& event : events) {
        if (used > kPendingJsonLimit) break;
        // The measure gets only the remaining budget and gives no size when the event exceeds it.
        // The total is then set just past the limit, so the check after the loop reports it.
        const auto size = json::compact_size(event, kPendingJsonLimit - used);
        if (!size) {
            used = kPendingJsonLimit + 1;
            break;
        }
        used += *size;
    }
    if (used > kPendingJsonLimit) throw Error("pending dependencies exceed 16 MiB");
}

}  // namespace korvale::logbooks
