#pragma once
// Upload marks: a contact counts as uploaded to its QRZ logbook when it
// carries QRZCOM_QSO_UPLOAD_STATUS Y, which only a qrz_sent confirmation
// written here sets, after QRZ said it holds the contact.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/ids.hpp"
#include "base/time.hpp"
#include "model/confirmation.hpp"
#include "model/view.hpp"
#include "store/store.hpp"

namespace korvale::qrz {

// The mark of one contact, dated day (YYYYMMDD).
model::Confirmation qrz_upload_mark(std::string day);

// Writes the marks of the contacts that QRZ confirmed holding (their ids,
// in order), skipping those already marked; the number of events written.
// Callers pass only contacts the service answered for: a contact is never
// marked on a guess.
std::size_t qrz_mark_uploaded(store::Store& store, const std::vector<Uuid>& confirmed_ids, const std::string& day);

// Today on the UTC clock as YYYYMMDD.
std::string qrz_today_date(const Clock& clock = system_clock());

// The request qrz_waiting. What waits: live contacts (within ids when
// given) whose station callsign, ASCII upper-cased, has an account and
// whose QRZCOM_QSO_UPLOAD_STATUS is not exactly "Y"; and what would wait
// but has no account for its station callsign, so that the tab can say
// what a key would send.
struct QrzWaiting {
    std::uint64_t waiting = 0;
    std::uint64_t other_station = 0;
    bool operator==(const QrzWaiting&) const = default;
};
QrzWaiting qrz_waiting(store::Store& store, const std::optional<model::UuidSet>& ids);
// As above, over the views given (a session's contact cache) instead of
// every view read from the store.
QrzWaiting qrz_waiting(store::Store& store, std::span<const model::SharedView> views,
                       const std::optional<model::UuidSet>& ids);

}  // namespace korvale::qrz
