#pragma once
// Sending the waiting contacts to eQSL, each under the account of its
// station callsign, 50 to an upload, and marking those eQSL took. A batch
// whose answer refuses something, or counts fewer contacts than went up,
// goes again one contact at a time, so one bad record does not hold back
// the rest and none that eQSL left out is marked. The marks are written once, at
// the end: a request that fails or dies part way marks nothing, and the
// contacts stay waiting (eQSL counts what it already holds as duplicates).
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "base/ids.hpp"
#include "confirmations/replies.hpp"
#include "eqsl/pending.hpp"
#include "eqsl/service.hpp"
#include "logbooks/batches.hpp"
#include "store/store.hpp"
#include "store/verify.hpp"

namespace korvale::eqsl {

inline constexpr std::size_t kBatchSize = 50;

// One correction per contact, in order: the contact with EQSL_QSL_SENT Y
// and EQSL_QSLSDATE day (YYYYMMDD), expecting the heads the selection saw.
std::vector<logbooks::Correction> mark_eqsl_sent_fields(std::span<const EqslPending> contacts, std::string_view day);

// today is YYYY-MM-DD (UTC); ids none means every waiting contact, read
// from every view of the store.
confirmations::EqslUploadResult eqsl_send(store::Store& store, const EqslService& service,
                                          const std::optional<std::vector<Uuid>>& ids, std::string_view today,
                                          const store::ProgressFn& progress);

// The contacts to send, asked for once there is an account to send them
// under: a session's contact cache holds the views already, where reading
// every view again would hold the log twice.
using PendingSource = std::function<PendingContacts()>;
confirmations::EqslUploadResult eqsl_send(store::Store& store, const EqslService& service,
                                          const PendingSource& pending_contacts, std::string_view today,
                                          const store::ProgressFn& progress);

}  // namespace korvale::eqsl
