#pragma once
// Receiving LoTW confirmations: every stored account's report downloaded,
// its records paired with the logbook's contacts, a received confirmation
// recorded on each contact newly paired, and each account's download point
// moved forward. What the user still has to decide comes back as the
// result's review lists.
#include <optional>
#include <string>
#include <string_view>

#include "confirmation_match/match.hpp"
#include "confirmations/replies.hpp"
#include "lotw/report.hpp"
#include "store/store.hpp"
#include "store/verify.hpp"

namespace korvale::lotw {

// The header's app_lotw_lastqsl value (the name in any letter case),
// trimmed: none when the report has no header end or no such field, when
// its length does not read or runs past the header, or when the trimmed
// value is not 1 to 19 bytes long.
std::optional<std::string> lotw_last_qsl_stamp(std::string_view report);

// The request lotw_receive. today is the UTC date as YYYY-MM-DD;
// everything downloads every account's whole report (the download point
// still moves). Every account is downloaded and read before anything is
// written; the confirmations go to the store in one batch, then the
// download points, which stay where they were while any record is
// ambiguous. An account changed or removed by another request meanwhile
// keeps that change.
confirmations::LotwReceiveResult lotw_receive(store::Store& store, const LotwReportService& service,
                                              std::string_view today, bool everything,
                                              const store::ProgressFn& progress);
// As above, pairing the records with the contacts `contacts` gives.
confirmations::LotwReceiveResult lotw_receive(store::Store& store, const LotwReportService& service,
                                              std::string_view today, bool everything,
                                              const store::ProgressFn& progress,
                                              const confirmation_match::LogContacts& contacts);

}  // namespace korvale::lotw
