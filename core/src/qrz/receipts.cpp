/*
 * Keeps the receipt map as one meta value, judges whether a confirmation is new, and turns older
 * confirmed receipts into QRZ confirmations once. The adoption checks its marker, gathers the
 * contacts that still match their receipts by day, writes the confirmations day by day and sets
 * the marker last.
 */
#include "qrz/receipts.hpp"

#include <vector>

#include "logbooks/write.hpp"
#include "model/view.hpp"
#include "qrz/confirmations.hpp"
#include "qrz/fingerprint.hpp"
#include "store/meta_keys.hpp"
#include "store/rows.hpp"

namespace korvale::qrz {

ReceiptMap load_qrz_receipts(store::Connection& connection) {
    return store::load_meta<ReceiptMap>(connection, store::meta_key::qrz_logbook_receipts).value_or(ReceiptMap{});
}

void store_qrz_receipts(store::Connection& connection, const ReceiptMap& receipts) {
    store::put_meta(connection, store::meta_key::qrz_logbook_receipts, receipts);
}

// A contact edited since its last receipt has another fingerprint, so its confirmation counts as
// new again.
bool qrz_newly_confirmed(const Receipt* previous, std::string_view fingerprint, bool confirmed) {
    if (!confirmed) return false;
    return !previous || !previous->confirmed || previous->fingerprint != fingerprint;
}

std::string qrz_receipt_day(std::string_view checked_at) {
    // A byte of the form 10xxxxxx after the tenth continues a UTF-8 character that the cut would
    // split. "2024-05-07T12:00:00Z" passes and gives 20240507.
    if (checked_at.size() < 10 ||
        (checked_at.size() > 10 && (static_cast<unsigned char>(checked_at[10]) & 0xC0) == 0x80))
        return {};
    std::string day;
    for (char ch : checked_at.substr(0, 10))
        if (ch != '-') day += ch;
    return day;
}

void adopt_qrz_receipts(store::Store& store) {
    if (store::load_meta<bool>(store.connection, store::meta_key::qrz_receipts_adopted)) return;
    std::map<std::string, std::vector<Uuid>> by_day;
    for (const auto& [id, receipt] : load_qrz_receipts(store.connection)) {
        if (!receipt.confirmed) continue;
        model::QsoView view;
        try {
            view = logbooks::load_qso_view(store, id);
        } catch (const Error&) {
            // One contact that cannot be loaded is passed over, so it does not hold up the others.
            continue;
        }
        const model::Qso* qso = model::current_qso(view);
        if (!qso) continue;
        std::string fingerprint;
        try {
            fingerprint = qrz_receipt_fingerprint(*qso);
        } catch (const Error&) {
            continue;
        }
        if (fingerprint != receipt.fingerprint) continue;
        by_day[qrz_receipt_day(receipt.checked_at)].push_back(id);
    }
    for (const auto& [day, ids] : by_day) qrz_add_confirmation(store, ids, {}, day);
    // Set last, so an error thrown while confirmations are written leaves the adoption to be tried
    // again.
    store::put_meta(store.connection, store::meta_key::qrz_receipts_adopted, true);
}

}  // namespace korvale::qrz
