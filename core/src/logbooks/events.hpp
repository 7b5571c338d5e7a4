#pragma once
// Turning contact changes into signed events. An EventWriter lives inside
// its caller's BEGIN IMMEDIATE transaction: the write lock keeps the chain
// head it read current until the commit, and the queued events go to the
// projection only when the caller hands them over.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/ids.hpp"
#include "base/time.hpp"
#include "crypto/keys.hpp"
#include "model/change.hpp"
#include "model/confirmation.hpp"
#include "model/qso.hpp"
#include "model/view.hpp"
#include "projection/chain_heads.hpp"
#include "projection/confirmations.hpp"
#include "projection/nodes.hpp"
#include "store/authorize.hpp"
#include "store/context.hpp"
#include "store/event.hpp"
#include "store/store.hpp"
#include "store/verify.hpp"

namespace korvale::logbooks {

inline constexpr std::size_t kPendingEventLimit = 16384;

// What every writer checks before it begins (store::check_writer), kept
// by the store's session when it has one.
std::shared_ptr<const store::WriterChecks> authorize_writer(store::Store& store);

// Why no writer of this copy of the logbook can pass those checks, in the
// operator's language, when its keys are not in this computer's secure
// storage; none when they pass, or fail for a reason of another kind (not
// joined yet, revoked, a keychain that cannot be reached now), which the
// writers' own errors tell when they run.
std::optional<std::string> write_blocked_reason(store::Store& store);

// The contact's stored view, or none.
std::optional<model::QsoView> read_view(store::Connection& connection, const Uuid& id);

// Sorts `expected` and requires it to equal the view's heads (none without a
// view): "stale or incomplete heads: read QSO and explicitly select current
// heads" otherwise.
void check_current_heads(const std::optional<model::QsoView>& view, std::vector<std::string>& expected);

// The contact the view's first variant carries (a put or a restore), if any.
const model::Qso* first_variant_qso(const model::QsoView& view);
inline constexpr std::size_t kPendingJsonLimit = 16 * 1024 * 1024;

class EventWriter {
public:
    // Reads this device's chain head and takes the one timestamp every event
    // of the write carries (whole seconds, cut, not rounded).
    EventWriter(store::Connection& connection, const store::Context& context, const store::DeviceSecrets& device,
                const Clock& clock = system_clock());

    // Builds, signs, digests and queues one event continuing the chain. A
    // failure leaves the writer as it was.
    void push_signed_event(const Uuid& contact, store::EventType type, model::Change change,
                           std::vector<std::string> parents);

    // One qso.confirmed event per record, in order; the first record that
    // fails its check stops the loop with that check's message.
    void push_confirmation_events(const Uuid& contact, std::vector<model::Confirmation> records);

    const std::string& timestamp() const noexcept { return timestamp_; }
    const std::vector<projection::BatchEvent>& queue() const noexcept { return queue_; }
    std::vector<projection::BatchEvent> take_queue() noexcept { return std::move(queue_); }

private:
    crypto::SigningKey key_;
    std::string timestamp_;
    Uuid collection_;
    Uuid device_;
    std::optional<projection::DeviceHead> head_;
    std::vector<projection::BatchEvent> queue_;
};

// The frame of every event write: the writer's authorization, BEGIN
// IMMEDIATE, and the writer continuing this device's chain. Nothing stays
// unless commit() is reached.
class EventWrite {
public:
    EventWrite(store::Store& store, const Clock& clock);

    store::Connection& connection() noexcept { return connection_; }
    EventWriter& writer() noexcept { return writer_; }

    // Hands the queue to the projection as trusted events (`force`: rebuild
    // in full); "missing previous event; retry complete sync" when any waits
    // for history.
    void project(bool force, const store::ProgressFn& progress);
    // The same for events the caller took from the writer's queue.
    void project(std::vector<projection::BatchEvent> events, bool force, const store::ProgressFn& progress);
    void commit() { transaction_.commit(); }

private:
    std::shared_ptr<const store::WriterChecks> authorized_;
    store::Connection& connection_;
    store::Transaction transaction_;
    EventWriter writer_;
};

enum class PlanMode { creation, correction, restore };

struct QsoEventPlan {
    bool contact_event = true;
    std::vector<model::Confirmation> records;
};

using ChannelFields = std::map<std::string, std::map<std::string, std::string>>;

// Takes the confirmation fields out of `qso` and turns what they change into
// confirmation records. In correction mode a change that only touches
// confirmations needs no contact event.
QsoEventPlan plan_qso_events(store::Connection& connection, const Uuid& contact, model::Qso& qso, PlanMode mode,
                             const std::optional<model::Qso>& previous);

// Channel by channel in the fixed order: a record for every channel whose new
// fields differ from what the contact `shown` showed (the stored state's
// when it counts for that contact, else the previous version's), replacing
// the stored state's records. A stale record is thus left alone by an edit
// that does not touch its channel, and counts again once the contact fits
// its key.
std::vector<model::Confirmation> confirmation_fields_for_view(
    const ChannelFields& fresh, const std::map<std::string, projection::ChannelState>* stored,
    const ChannelFields* previous, const model::Qso& shown);

// (carried, others): a record is carried when the previous version held its
// channel with the same fields. Both keep the input order.
std::pair<std::vector<model::Confirmation>, std::vector<model::Confirmation>> split_carried_confirmations(
    std::vector<model::Confirmation> records, const ChannelFields& previous);

// How many more events the node graph takes, never below 0.
std::uint64_t remaining_event_capacity(store::Connection& connection);

// The events a new contact takes: its creation and one confirmation per
// channel its fields fill.
std::size_t creation_event_count(const model::Qso& qso);

// How many more contacts the logbook takes, for a list of new ones: the
// events left when all of them fit, else how many of them fit in order
// (fewer than the list holds).
std::uint64_t contact_room(std::span<const model::Qso> contacts, std::uint64_t events_left);
// The same from the contacts' event counts (creation_event_count).
std::uint64_t contact_room_for_events(std::span<const std::size_t> events, std::uint64_t events_left);

// Events a bundle delivered before their predecessors: at most
// kPendingEventLimit of them, and at most kPendingJsonLimit bytes as one
// compact JSON array.
void check_pending_dependencies(std::span<const store::SignedEvent> events);

}  // namespace korvale::logbooks
