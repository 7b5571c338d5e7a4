#pragma once
// The one switch over the request kinds, and the one entry every request
// goes through: classing it as read-only or changing, dispatching it,
// recording the final rejection of a failed log entry, and telling the front
// end that the logbook changed.
#include <cstddef>

#include "base/error.hpp"
#include "base/time.hpp"
#include "json/json.hpp"
#include "requests/field.hpp"
#include "requests/request.hpp"
#include "session/session.hpp"
#include "store/store.hpp"

namespace korvale::dispatch {

enum class RequestClass { read_only, changing };

// As each kind's facts say (Changes): read-only, changing, or read-only
// when its dry_run is set.
RequestClass classify(const requests::Request& request) noexcept;

// Runs the kind's arm on the caller's thread; errors pass unchanged.
json::Value dispatch_request(session::Session& session, requests::Request&& request);

// Carried by a failed log_entry whose rejection is recorded for its id: a
// repeated submission gets the same answer, so the front end may let it go.
inline constexpr ErrorMark kRecordedOutcome{"recorded outcome"};

json::Value run_request(session::Session& session, requests::Request request);

// The outcome guard of a failed log_entry with contact id `id`: returns
// `failure` unchanged unless the rejection could be recorded (or was
// already), then the recorded text carrying kRecordedOutcome on top of it.
Error record_log_entry_rejection(session::Session& session, const std::string& id, const Error& failure);

// The entry of the field-mode kinds: opens the store, runs the kind, and
// announces a change after start, resume, pause, finish, log, trash and
// correct, also when they fail (not when the store cannot be opened).
json::Value run_field_request(session::Session& session, requests::field::FieldRequest request,
                              const Clock& clock = system_clock());
// One field-mode request on the caller's store handle; errors pass unchanged.
json::Value field_engine(store::Store& store, requests::field::FieldRequest request,
                         const Clock& clock = system_clock());
bool field_kind_notifies(const requests::field::FieldRequest& request) noexcept;

}  // namespace korvale::dispatch
