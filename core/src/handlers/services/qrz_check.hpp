#pragma once
// The QRZ comparison and what follows it: the check of the whole log, the
// check and upload of chosen contacts, the import of QRZ-only contacts and
// the trash of local spares.
#include <cstdint>
#include <string>
#include <vector>

#include "json/json.hpp"
#include "qrz/check.hpp"
#include "qrz/send.hpp"
#include "qrz/service.hpp"
#include "requests/services.hpp"
#include "session/session.hpp"

namespace korvale::handlers {

struct QrzImportReply {
    std::uint64_t added = 0;
    bool operator==(const QrzImportReply&) const = default;
};
constexpr auto json_record(json::type_t<QrzImportReply>) {
    return json::record<QrzImportReply>("QrzImportReply", json::field("added", &QrzImportReply::added));
}

struct QrzTrashReply {
    std::uint64_t trashed = 0;
    bool operator==(const QrzTrashReply&) const = default;
};
constexpr auto json_record(json::type_t<QrzTrashReply>) {
    return json::record<QrzTrashReply>("QrzTrashReply", json::field("trashed", &QrzTrashReply::trashed));
}

// Fails with "Not in a listener's logbook: ..." in a listener's logbook.
void refuse_in_listener_logbook(session::Session& session);

// The report, also kept as the stored review "qrz"; the check state goes
// to the session's slot (dropped when the slot is poisoned).
qrz::QrzCheckReport handle_qrz_compare(session::Session& session, const qrz::QrzLogbookService& service,
                                       const qrz::CheckClocks& clocks = {});
std::vector<qrz::QrzContactOutcome> handle_qrz_confirm(session::Session& session, const requests::QrzConfirm& request,
                                                       const qrz::QrzLogbookService& service,
                                                       const qrz::CheckClocks& clocks = {});
std::vector<qrz::QrzContactOutcome> handle_qrz_send_missing(session::Session& session,
                                                            const requests::QrzSendMissing& request,
                                                            const qrz::QrzLogbookService& service,
                                                            const qrz::CheckClocks& clocks = {});
QrzImportReply handle_qrz_import_missing(session::Session& session, const requests::QrzImportMissing& request);
QrzTrashReply handle_qrz_trash_spares(session::Session& session, const requests::QrzTrashSpares& request);

// The stored review's answer after an import: the close rows of the kinds
// taken out, or, without kinds, not_in_log emptied and its count 0.
void trim_review_after_import(json::Value& answer, const std::vector<std::string>& kinds);
// Takes out of the answer's ambiguous_list the groups of one QRZ entry and
// several local contacts.
void drop_spare_groups(json::Value& answer);

}  // namespace korvale::handlers
