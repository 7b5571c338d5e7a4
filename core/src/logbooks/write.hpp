#pragma once
// The one write path of a single contact change: create, edit, trash,
// restore, or settle a conflict. Erasing and stand-alone confirmations go
// elsewhere.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/ids.hpp"
#include "base/time.hpp"
#include "json/value.hpp"
#include "model/change.hpp"
#include "model/operating.hpp"
#include "model/view.hpp"
#include "store/event.hpp"
#include "store/store.hpp"

namespace korvale::logbooks {

// Runs after the projection and before COMMIT, inside the transaction; its
// failure rolls the whole change back.
using WriteHook = std::function<void(store::Connection&)>;

// Checks this device may write, then inside BEGIN IMMEDIATE compares the
// contact's current heads with `expected_heads` (in any order), signs the
// change and what it does to confirmations, projects them and commits.
// Returns the first queued event: the contact's own, or the first
// confirmation event when only confirmation fields changed.
store::SignedEvent write_qso_change(store::Store& store, const Uuid& id, model::Change change,
                                    std::vector<std::string> expected_heads, const WriteHook& hook = {},
                                    const Clock& clock = system_clock());

// The contact's view; "QSO not found" without one.
model::QsoView load_qso_view(store::Store& store, const Uuid& id);

// The hook of a contact logged from the entry form: refuses a submission
// marked rejected, and settings or activity that changed since the entry was
// prepared; stores the settings and the outcome with the contact.
struct LogEntryHook {
    std::string rejection_key;            // rejected_entry_key(submission id)
    model::Operating prepared;            // the settings the entry was made with
    std::optional<json::Value> activity;  // the active activity it was made with
    model::Operating to_store;            // with the contest serial advanced
    std::string outcome_key;              // logged_entry_key(submission id)
    std::string outcome;
    void operator()(store::Connection& connection) const;
};

// The device-local keys of one entry-form submission (its id is the id of
// the contact it logs): the outcome once logged, the refusal once rejected.
std::string logged_entry_key(std::string_view submission);
std::string rejected_entry_key(std::string_view submission);

// Inside BEGIN IMMEDIATE: unless the submission was logged or its id names a
// stored contact, keeps `refusal` as its rejection (an earlier one stays) and
// returns the kept text; none when the submission is not open.
std::optional<std::string> record_entry_rejection(store::Store& store, std::string_view submission,
                                                  const std::string& refusal);

}  // namespace korvale::logbooks
