/*
 * Runs an outing from start to finish: an activation and its single draft sit in the meta table,
 * and logging turns that draft into a contact carrying the outing's ids. Starting, resuming,
 * pausing, finishing and saving do their reads, checks and writes under one write lock. Logging
 * reads without the lock first and compares again in a hook that the contact writer runs. The
 * draft's id and revision tie the calls together: a save or log has to name the stored pair, and a
 * repeated request is recognised instead of being applied twice. The serial travels with the
 * station context from draft to draft.
 */
#include "field/engine.hpp"

#include <limits>
#include <utility>

#include "base/error.hpp"
#include "base/text.hpp"
#include "cty/callsign_country.hpp"
#include "field/records.hpp"
#include "logbooks/view_queries.hpp"
#include "logbooks/write.hpp"
#include "model/bands.hpp"
#include "model/listener.hpp"
#include "model/log_filter.hpp"
#include "model/operating.hpp"
#include "model/preset.hpp"
#include "model/qso_from_entry.hpp"
#include "store/authorize.hpp"
#include "store/meta_keys.hpp"
#include "store/presets.hpp"
#include "store/rows.hpp"
#include "store/settings.hpp"

namespace korvale::field {

namespace {

using store::Connection;
namespace meta_key = store::meta_key;
using PresetSerials = std::map<Uuid, std::uint32_t>;

// Written into each contact logged here. The first name is also spelled out in the SQL of
// field/queries.cpp, so a change on one side alone would make an outing's contacts disappear from
// its lists.
constexpr std::string_view kActivationIdField = "APP_KORVALE_ACTIVATION_ID";
constexpr std::string_view kActivationStartField = "APP_KORVALE_ACTIVATION_START";

template <class F>
void in_write_transaction(Connection& connection, F&& body) {
    // Immediate takes the write lock before body reads anything, so its checks still hold when it
    // writes. If body throws, commit is not reached.
    store::Transaction tx(connection, store::Transaction::Kind::immediate);
    body();
    tx.commit();
}

std::uint64_t next_revision(std::uint64_t revision) {
    // Throws rather than wrapping to 0, because a revision that came round again could match an
    // old request.
    if (revision == std::numeric_limits<std::uint64_t>::max()) throw Error("draft revision exhausted");
    return revision + 1;
}

// The station context an outing carries becomes the logbook's when it is a
// valid one; an invalid one is left where it is, without complaint.
void adopt_operating(Connection& connection, const model::Operating& operating) {
    if (!model::validate_operating(operating)) return;
    try {
        // Only the rule's own Error is swallowed. save_operating stays outside the try, so a
        // failure to store still aborts the caller's transaction.
        store::listener_call_rule(connection, operating);
    } catch (const Error&) {
        return;
    }
    store::save_operating(connection, operating);
}

model::Activation require_current(Connection& connection) {
    auto current = load_current_activation(connection);
    if (!current) throw Error("no active activation");
    return std::move(*current);
}

const model::Qso& live_contact(const model::QsoView& view) {
    // Callers get a reference tied to the view, so the view has to outlive it or the contact has
    // to be copied in the same expression.
    const model::Qso* qso = model::current_qso(view);
    if (qso == nullptr) throw Error("contact is deleted or in conflict");
    return *qso;
}

std::uint32_t next_serial(const model::Operating& operating) {
    // The serial counts only in a contest: with a contest id 7 becomes 8, without one it stays 7.
    // At 4294967295 it stays put instead of wrapping to 0.
    if (operating.contest_id.empty() || operating.serial == std::numeric_limits<std::uint32_t>::max())
        return operating.serial;
    return operating.serial + 1;
}

}  // namespace

void start_activation(store::Store& store, const Uuid& profile, const Clock& clock) {
    store::check_writer_grant(store);
    Connection& c = store.connection;
    in_write_transaction(c, [&] {
        // Counted before anything is changed: with 127 open the new outing becomes the 128th, with
        // 128 it is refused.
        if (logbooks::count_open_activations(c) >= kOpenActivationLimit)
            throw Error("finish an earlier activation before starting another (128 open activations)");
        // The order matters. The old outing is paused while field_current still names it, and the
        // preset is activated before active_activity and the operating context are read, since the
        // new outing takes its name and blank draft from those two.
        set_activation_phase(c, model::ActivationPhase::paused);
        store::activate_preset(store, profile);
        const auto activity = store::load_meta<model::Activity>(c, meta_key::active_activity);
        if (!activity) throw Error("profile missing");
        const model::Activation activation{new_uuid_v4(), profile, activity->name, field_now_timestamp(clock),
                                           model::ActivationPhase::active};
        put_activation(c, activation);
        put_draft(c, new_field_entry(activation.id, store::load_operating(c)));
        store::put_meta(c, meta_key::field_current, activation.id);
    });
}

void resume_activation(store::Store& store, const Uuid& id) {
    Connection& c = store.connection;
    in_write_transaction(c, [&] {
        auto activation = store::load_meta<model::Activation>(c, session_key(id));
        if (!activation) throw Error("activation missing");
        if (activation->phase == model::ActivationPhase::finished)
            throw Error("activation is finished; start a new outing with this profile");
        model::Draft draft = load_field_draft(c, id);
        PresetSerials serials = store::load_meta<PresetSerials>(c, meta_key::preset_serials).value_or(PresetSerials{});
        // The live serial of the active profile is noted before adopt_operating overwrites it
        // below. It also counts for the resumed outing when both share a profile.
        if (const auto active = store::load_meta<model::Activity>(c, meta_key::active_activity))
            serials[active->id] = store::load_operating(c).serial;
        // The serial only moves forward: parked 15 against a draft at 12 gives 15, parked 9 leaves
        // 12. The raised revision makes a client that still holds the older draft reload instead
        // of saving the old serial back.
        if (const auto parked = serials.find(activation->profile_id);
            parked != serials.end() && parked->second > draft.operating.serial) {
            draft.operating.serial = parked->second;
            draft.revision = next_revision(draft.revision);
            put_draft(c, draft);
        }
        store::put_meta(c, meta_key::preset_serials, serials);
        // Pausing comes before the activation is written as active. The other way round, resuming
        // the outing that is already current would leave it paused.
        set_activation_phase(c, model::ActivationPhase::paused);
        activation->phase = model::ActivationPhase::active;
        put_activation(c, *activation);
        store::put_meta(c, meta_key::field_current, activation->id);
        adopt_operating(c, draft.operating);
        store::put_meta(c, meta_key::active_activity, model::Activity{activation->profile_id, activation->name});
    });
}

void pause_activation(store::Store& store) {
    in_write_transaction(store.connection,
                         [&] { set_activation_phase(store.connection, model::ActivationPhase::paused); });
}

void finish_activation(store::Store& store) {
    in_write_transaction(store.connection,
                         [&] { set_activation_phase(store.connection, model::ActivationPhase::finished); });
}

model::Draft save_field_draft(store::Store& store, const model::Draft& sent) {
    if (!json::compact_size(sent, kDraftBytes)) throw Error("draft exceeds 32 KiB");
    Connection& c = store.connection;
    model::Draft next = sent;
    in_write_transaction(c, [&] {
        const model::Activation current = require_current(c);
        if (sent.activation_id != current.id)
            throw Error("activation changed; draft was kept in its original activation");
        const model::Draft stored = load_field_draft(c, current.id);
        next.revision = next_revision(sent.revision);
        // Has to come before the revision check. A client sends revision 5 and 6 is stored; if the
        // answer is lost and it sends 5 again, next is 6 and equals the stored draft, so it gets
        // the same answer rather than an error.
        if (stored == next) return;  // this very save, answered before
        if (stored.id != sent.id || stored.revision != sent.revision)
            throw Error("draft changed; reload before editing");
        // A draft with an invalid station context is still saved; only the logbook's context is
        // left alone. Logging is where such a draft is refused.
        adopt_operating(c, sent.operating);
        put_draft(c, next);
    });
    return next;
}

void log_field_draft(store::Store& store, const Uuid& id, std::uint64_t revision, const Clock& clock) {
    Connection& c = store.connection;
    // Looked up first because a logged draft has already been replaced, so a retry would otherwise
    // fail the id and revision check below.
    if (const auto receipt = store::load_json_text_by_id(c, store::Table::meta, receipt_key(id))) {
        if (json::from_text<std::uint64_t>(*receipt) == revision) return;
        throw Error("save retry has a different revision");
    }
    const bool listener = store::is_listener_logbook(c);
    const model::Activation activation = require_current(c);
    const model::Draft draft = load_field_draft(c, activation.id);
    if (draft.id != id || draft.revision != revision) throw Error("draft changed; reload before saving");
    if (auto valid = model::validate_operating(draft.operating); !valid) throw valid.error();
    store::listener_call_rule(c, draft.operating);

    // A copy, because the hook compares the stored draft with the one read here, and the changes
    // below must not show in it.
    model::Entry entry = draft.entry;
    if (auto applied = model::apply_swl_with_field(entry.fields, listener); !applied) throw applied.error();
    auto built = model::qso_from_entry(draft.operating, entry, field_now_timestamp(clock));
    if (!built) throw built.error();
    model::Qso qso = std::move(*built);
    const std::string report = default_report(qso.mode);
    if (qso.rst_sent.empty()) qso.rst_sent = report;
    // A listener logbook keeps no received report, even if one was typed; elsewhere only an empty
    // report gets the mode's default.
    if (listener)
        qso.rst_rcvd.clear();
    else if (qso.rst_rcvd.empty())
        qso.rst_rcvd = report;
    // Assigned after the entry's own fields are in, so a typed field of the same name cannot
    // detach the contact from its outing.
    qso.fields.insert_or_assign(std::string(model::kActivityIdField), activation.profile_id.to_string());
    qso.fields.insert_or_assign(std::string(model::kActivityNameField), activation.name);
    qso.fields.insert_or_assign(std::string(kActivationIdField), activation.id.to_string());
    qso.fields.insert_or_assign(std::string(kActivationStartField), activation.started_at);
    cty::cty_fill_fields(qso);

    model::Operating next_operating = draft.operating;
    next_operating.serial = next_serial(draft.operating);
    // The writer has taken the write lock by now: the draft and the outing
    // this request read must still be the stored ones.
    const auto hook = [&](Connection& inside) {
        const auto changed = [] { return Error("draft or activation changed; retry after reloading"); };
        if (!(load_field_draft(inside, activation.id) == draft)) throw changed();
        const auto current = load_current_activation(inside);
        if (!current || current->id != activation.id) throw changed();
        // Stored directly, without adopt_operating, as the context already passed both checks
        // above and only the serial may differ.
        store::put_meta(inside, meta_key::operating, next_operating);
        put_draft(inside, new_field_entry(activation.id, next_operating));
        // Written along with the next draft, so the receipt exists once the draft has been
        // replaced and a retry finds it.
        store::put_meta(inside, receipt_key(id), revision);
    };
    logbooks::write_qso_change(store, id, model::put_change(std::move(qso)), {}, hook);
}

model::QsoView field_contact(store::Store& store, const Uuid& id) {
    model::QsoView view = logbooks::load_qso_with_confirmations(store, id);
    live_contact(view);
    return view;
}

void trash_field_contact(store::Store& store, const Uuid& id, std::vector<std::string> expected_heads) {
    // Called for its check alone: it throws when the contact is deleted or in conflict.
    field_contact(store, id);
    logbooks::write_qso_change(store, id, model::delete_change(), std::move(expected_heads));
}

void correct_field_contact(store::Store& store, const Uuid& id, std::vector<std::string> expected_heads,
                           const model::Correction& correction) {
    // The view is a temporary, so the contact is copied out of it before the statement ends.
    // Fields the correction does not name keep their values.
    model::Qso qso = live_contact(logbooks::load_qso_with_confirmations(store, id));
    qso.call = text::to_upper(text::trim(correction.call));
    qso.rst_sent = std::string(text::trim(correction.rst_sent));
    qso.rst_rcvd = std::string(text::trim(correction.rst_rcvd));
    const std::string_view grid = text::trim(correction.gridsquare);
    qso.gridsquare = grid.empty() ? std::string() : model::normalize_grid_case(grid);
    qso.comment = correction.comment;
    // A blank value removes the field rather than storing an empty one: " Ann " stores "Ann",
    // while spaces alone erase NAME.
    const auto set_or_remove = [&](std::string_view key, std::string_view value) {
        const std::string_view trimmed = text::trim(value);
        if (trimmed.empty())
            qso.fields.erase(std::string(key));
        else
            qso.fields.insert_or_assign(std::string(key), std::string(trimmed));
    };
    set_or_remove("NAME", correction.name);
    set_or_remove("QTH", correction.qth);
    // An absent value leaves the field as it is, and so does a contact without the listener mark.
    // The rule runs on a map holding just this field; whatever it leaves there is stored, and if
    // it drops the key the contact loses it too.
    if (correction.with && model::swl_marked(qso)) {
        const std::string key(model::kSwlWithField);
        model::ExtraFields with;
        with.emplace(key, *correction.with);
        if (auto applied = model::apply_swl_with_field(with, true); !applied) throw applied.error();
        if (const auto it = with.find(key); it != with.end())
            qso.fields.insert_or_assign(key, it->second);
        else
            qso.fields.erase(key);
    }
    logbooks::write_qso_change(store, id, model::put_change(std::move(qso)), std::move(expected_heads));
}

}  // namespace korvale::field
