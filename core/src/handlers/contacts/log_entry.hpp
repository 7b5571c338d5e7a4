#pragma once
// Logging the contact just typed in the entry form, idempotent per
// submission id: a submission logged before answers saved again without a
// write, one refused before is refused with its first text, and another
// input under a logged id is refused. The contact, the settings with the
// advanced contest serial and the outcome record are committed together.
#include <optional>
#include <string>
#include <string_view>

#include "base/ids.hpp"
#include "base/threads.hpp"
#include "base/time.hpp"
#include "hamlib_client/rig_status.hpp"
#include "json/json.hpp"
#include "model/entry.hpp"
#include "model/operating.hpp"
#include "model/qso.hpp"
#include "requests/request.hpp"
#include "store/store.hpp"

namespace korvale::session {
class Session;
}  // namespace korvale::session

namespace korvale::handlers {

// Lower-case hex SHA-256 of the canonical JSON of [entry, settings or null].
std::string entry_fingerprint(const model::Entry& entry, const std::optional<model::Operating>& expected);
// A submission's fingerprint: the one above while it carries no entered
// station and no radio split, else of [entry, settings or null, station or
// null, radio split].
std::string entry_fingerprint(const requests::LogEntry& request);

enum class EntryRetry { not_saved, saved };

// The outcome record under key: none is not_saved, the fingerprint is saved,
// anything else "save retry has different input".
EntryRetry check_log_entry_retry(store::Connection& connection, std::string_view key, std::string_view fingerprint);

// A contact logged live while the radio works split on one band: the
// contact is on the transmit frequency and FREQ_RX holds the radio's in MHz
// with six decimals. A poisoned status changes nothing.
void apply_split_frequency(Guarded<hamlib_client::rig::Status>& status, model::Qso& qso);

struct SavedReply {
    Uuid saved;
    bool operator==(const SavedReply&) const = default;
};
constexpr auto json_record(json::type_t<SavedReply>) {
    return json::record<SavedReply>("SavedReply", json::field("saved", &SavedReply::saved));
}

// `clock` gives the time of logging of an entry typed without a start.
SavedReply log_entry(session::Session& session, requests::LogEntry request, const Clock& clock = system_clock());

}  // namespace korvale::handlers
