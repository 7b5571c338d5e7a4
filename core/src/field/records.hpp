#pragma once
// The stored state of field operation, all of it in meta: an activation per
// outing (field/session/<activation>), its one draft (field/draft/<activation>),
// the current activation (field/current), and a receipt per logged draft
// (field/receipt/<draft>, the logged revision). Every operation here runs in
// the caller's transaction. Field-mode messages are English only.
#include <optional>
#include <string>
#include <string_view>

#include "base/ids.hpp"
#include "base/time.hpp"
#include "model/field.hpp"
#include "store/sqlite.hpp"

namespace korvale::field {

std::string session_key(const Uuid& activation);
std::string draft_key(const Uuid& activation);
std::string receipt_key(const Uuid& draft);

// "%Y-%m-%dT%H:%M:%SZ", and today's UTC date, its first ten characters.
std::string field_now_timestamp(const Clock& clock);
std::string field_today(const Clock& clock);

// "59" for a mode of the PHONE group, else "599" (an empty mode included).
std::string default_report(std::string_view mode);

// A blank draft under a fresh id, revision 0, reports by the operating mode.
model::Draft new_field_entry(const Uuid& activation, const model::Operating& operating);

// Every member but the two reports has its blank value; an empty mode or
// start time counts as given.
bool entry_blank_apart_from_reports(const model::Entry& entry);

// "draft missing" without a row.
model::Draft load_field_draft(store::Connection& connection, const Uuid& activation);

// None when field/current is absent; "activation missing" when it names an
// activation without a row.
std::optional<model::Activation> load_current_activation(store::Connection& connection);

void put_activation(store::Connection& connection, const model::Activation& activation);
void put_draft(store::Connection& connection, const model::Draft& draft);

// Sets the current activation aside (paused) or finishes it, and clears
// field/current; nothing when none is current. Finishing needs its draft
// blank apart from the reports ("save or clear the draft before finishing").
void set_activation_phase(store::Connection& connection, model::ActivationPhase phase);

}  // namespace korvale::field
