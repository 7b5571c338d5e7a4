#pragma once
// The request lotw_send: one ADIF file per station callsign with a chosen
// location, signed and uploaded by TQSL, and the contacts TQSL vouched for
// marked as sent (lotw_sent) in one batch at the end.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "json/json.hpp"
#include "lotw/sending_view.hpp"
#include "lotw/tqsl.hpp"
#include "model/view.hpp"
#include "store/store.hpp"
#include "store/verify.hpp"

namespace korvale::lotw {

struct LotwSendRow {
    std::string call;
    std::string location;
    std::uint64_t sent = 0;            // contacts marked as sent
    bool skipped = false;              // TQSL left some contacts out
    std::optional<std::string> error;  // why nothing was marked, or null
    bool operator==(const LotwSendRow&) const = default;
};
constexpr auto json_record(json::type_t<LotwSendRow>) {
    using R = LotwSendRow;
    return json::record<R>("LotwSendRow", json::field("call", &R::call), json::field("location", &R::location),
                           json::field("sent", &R::sent), json::field("skipped", &R::skipped),
                           json::optional("error", &R::error));
}

// The upload file of one callsign's contacts: a free line, the header and
// one record per contact with the fields LoTW matches on. Station, operator
// and reports stay out: TQSL takes the station from the location.
std::string lotw_upload_file(const std::vector<WaitingContact>& contacts);

// What one TQSL run means for the callsign's contacts. Exit 0 marks them
// all. Exit 8 and 9 say TQSL left some out; they are marked only when its
// output accounts for every one of them as uploaded now or before, since
// TQSL gives the same codes for contacts outside the certificate's dates
// and for a missing certificate. Any other code marks nothing.
struct TqslVerdict {
    bool marked = false;
    bool skipped = false;
    std::optional<std::string> error;  // the message and TQSL's first telling line
    bool operator==(const TqslVerdict&) const = default;
};
TqslVerdict judge_tqsl_outcome(const LotwUploadOutcome& outcome, std::size_t contacts);

// The request: date is today in UTC as YYYY-MM-DD; locations maps station
// callsigns to the chosen location (a callsign without one is not sent);
// the waiting contacts (within ids when given) are read from every view of
// the store. Rows in callsign order, one per callsign TQSL ran for. A
// failure of the whole request (no program, a file, TQSL not run) still
// keeps what TQSL had taken for earlier callsigns, then reports the failure.
std::vector<LotwSendRow> lotw_send(store::Store& store, const TqslService& service,
                                   const std::map<std::string, std::string>& locations, const std::string& date,
                                   const store::ProgressFn& progress, const std::optional<model::UuidSet>& ids);

// The contacts to send, asked for once TQSL is found: a session's contact
// cache holds the views already, where reading every view again would hold
// the log twice.
using WaitingSource = std::function<WaitingContacts()>;
std::vector<LotwSendRow> lotw_send(store::Store& store, const TqslService& service,
                                   const std::map<std::string, std::string>& locations, const std::string& date,
                                   const store::ProgressFn& progress, const WaitingSource& waiting_contacts);

}  // namespace korvale::lotw
