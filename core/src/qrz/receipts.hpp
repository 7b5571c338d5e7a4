#pragma once
// What the last comparison with QRZ found of each contact: a fingerprint of
// the contact as it was, whether QRZ confirmed it, and when. One map per
// logbook (meta qrz_logbook_receipts_v1), and its one-time adoption into
// QRZ confirmations.
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "base/ids.hpp"
#include "json/json.hpp"
#include "store/sqlite.hpp"
#include "store/store.hpp"

namespace korvale::qrz {

struct Receipt {
    std::string fingerprint;
    bool confirmed = false;
    std::string checked_at;  // RFC 3339, whole seconds, Z
    bool operator==(const Receipt&) const = default;
};
// Members a later version adds are passed over, as in the account records.
constexpr auto json_record(json::type_t<Receipt>) {
    return json::record<Receipt>("Receipt", json::field("fingerprint", &Receipt::fingerprint),
                                 json::field("confirmed", &Receipt::confirmed),
                                 json::field("checked_at", &Receipt::checked_at))
        .skipping_unknown();
}

// By contact id, in id order.
using ReceiptMap = std::map<Uuid, Receipt>;

// The stored map; empty without the row.
ReceiptMap load_qrz_receipts(store::Connection& connection);
void store_qrz_receipts(store::Connection& connection, const ReceiptMap& receipts);

// Whether a pair with fingerprint f and flag confirmed counts as newly
// confirmed against its previous receipt.
bool qrz_newly_confirmed(const Receipt* previous, std::string_view fingerprint, bool confirmed);

// YYYYMMDD of the first ten characters of checked_at; empty when they do
// not end on a character boundary.
std::string qrz_receipt_day(std::string_view checked_at);

// Once per logbook: every confirmed receipt whose contact is live and
// unchanged since becomes a QRZ confirmation dated with the receipt's day,
// then the marker qrz_receipts_adopted_v1 is set. Nothing once the marker
// is there, whatever its value.
void adopt_qrz_receipts(store::Store& store);

}  // namespace korvale::qrz
