/*
 * Reads and writes the records of an outing as meta rows, on whatever connection and transaction
 * the caller brings. Finding the outing in progress takes two steps: the current-activation row
 * gives an id, and that id gives the key of the activation row. The draft row is keyed by the same
 * activation id, so an activation has one draft at a time and a newer one replaces it. Only the
 * phase change ties these together: it reads the activation, checks its draft, writes the
 * activation back and drops the pointer.
 */
#include "field/records.hpp"

#include "base/error.hpp"
#include "model/bands.hpp"
#include "store/meta_keys.hpp"
#include "store/rows.hpp"

namespace korvale::field {

namespace meta_key = store::meta_key;

std::string session_key(const Uuid& activation) {
    return meta_key::family(meta_key::field_session_prefix, activation.to_string());
}
std::string draft_key(const Uuid& activation) {
    return meta_key::family(meta_key::field_draft_prefix, activation.to_string());
}
std::string receipt_key(const Uuid& draft) {
    return meta_key::family(meta_key::field_receipt_prefix, draft.to_string());
}

std::string field_now_timestamp(const Clock& clock) { return format_rfc3339_seconds_z(clock.now()); }
std::string field_today(const Clock& clock) { return field_now_timestamp(clock).substr(0, 10); }

std::string default_report(std::string_view mode) { return model::mode_group_of(mode) == "PHONE" ? "59" : "599"; }

model::Draft new_field_entry(const Uuid& activation, const model::Operating& operating) {
    model::Draft draft{new_uuid_v4(), activation, 0, operating, {}};
    draft.entry.rst_sent = default_report(operating.mode);
    draft.entry.rst_rcvd = draft.entry.rst_sent;
    return draft;
}

// Copies both reports into a blank entry so that one whole-value comparison covers everything
// else, without naming the other members.
bool entry_blank_apart_from_reports(const model::Entry& entry) {
    model::Entry blank;
    blank.rst_sent = entry.rst_sent;
    blank.rst_rcvd = entry.rst_rcvd;
    return entry == blank;
}

model::Draft load_field_draft(store::Connection& connection, const Uuid& activation) {
    auto draft = store::load_meta<model::Draft>(connection, draft_key(activation));
    if (!draft) throw Error("draft missing");
    return std::move(*draft);
}

std::optional<model::Activation> load_current_activation(store::Connection& connection) {
    const auto id = store::load_meta<Uuid>(connection, meta_key::field_current);
    if (!id) return std::nullopt;
    auto activation = store::load_meta<model::Activation>(connection, session_key(*id));
    // A pointer to an absent row is an error, not "none", so callers can tell damaged state from
    // no outing in progress.
    if (!activation) throw Error("activation missing");
    return activation;
}

void put_activation(store::Connection& connection, const model::Activation& activation) {
    store::put_meta(connection, session_key(activation.id), activation);
}

void put_draft(store::Connection& connection, const model::Draft& draft) {
    store::put_meta(connection, draft_key(draft.activation_id), draft);
}

void set_activation_phase(store::Connection& connection, model::ActivationPhase phase) {
    auto current = load_current_activation(connection);
    if (!current) return;
    // The check comes before the first write, so a refused finish changes nothing. It also needs a
    // draft row to exist, since loading throws without one; pausing never looks at the draft.
    if (phase == model::ActivationPhase::finished &&
        !entry_blank_apart_from_reports(load_field_draft(connection, current->id).entry))
        throw Error("save or clear the draft before finishing");
    // The activation row stays under its key and only the pointer goes, so a second call finds no
    // current activation and does nothing.
    current->phase = phase;
    put_activation(connection, *current);
    store::delete_meta(connection, meta_key::field_current);
}

}  // namespace korvale::field
