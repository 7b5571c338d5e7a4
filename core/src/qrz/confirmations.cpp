/*
 * Builds the records that confirm a contact on the QRZ received channel or withdraw that
 * confirmation, and writes a batch of both to the store. The builders only fill a record. The
 * batch function first reads which contacts carry the flag now, keeps the changes that would alter
 * that, and hands them over in one write.
 */
#include "qrz/confirmations.hpp"

#include <set>

#include "logbooks/batches.hpp"
#include "logbooks/view_queries.hpp"
#include "logbooks/write.hpp"
#include "projection/confirmations.hpp"

namespace korvale::qrz {

model::Confirmation qrz_confirmation_record(const model::Qso& qso, std::string date) {
    model::Confirmation c;
    c.channel = std::string(kReceivedChannel);
    c.fields = {{std::string(kReceivedFlag), "Y"}, {std::string(kReceivedDate), std::move(date)}};
    c.matched = projection::confirmation_match_key(qso);
    return c;
}

model::Confirmation qrz_withdrawal_record() {
    model::Confirmation c;
    c.channel = std::string(kReceivedChannel);
    return c;
}

std::size_t qrz_add_confirmation(store::Store& store, const std::vector<Uuid>& confirm,
                                 const std::vector<Uuid>& withdraw, const std::string& date) {
    model::UuidSet all(confirm.begin(), confirm.end());
    all.insert(withdraw.begin(), withdraw.end());
    // Read once, before any change, and used by both loops, so an id on both lists is withdrawn if
    // flagged now and confirmed if not, never both.
    const std::set<Uuid> confirmed_now =
        logbooks::contacts_with_channel_flag(store, all, kReceivedChannel, kReceivedFlag);
    std::vector<logbooks::ServiceConfirmation> updates;
    for (const Uuid& id : confirm) {
        if (confirmed_now.contains(id)) continue;
        const model::QsoView view = logbooks::load_qso_view(store, id);  // a contact that is not there fails the call
        // A contact without a current record is passed over without an error.
        if (const model::Qso* qso = model::current_qso(view))
            updates.push_back({id, qrz_confirmation_record(*qso, date)});
    }
    for (const Uuid& id : withdraw)
        if (confirmed_now.contains(id)) updates.push_back({id, qrz_withdrawal_record()});
    if (updates.empty()) return 0;
    return logbooks::write_qso_changes_for_service(store, std::move(updates));
}

}  // namespace korvale::qrz
