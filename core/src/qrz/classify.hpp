#pragma once
// Sorting one QRZ account's local contacts and its logbook's entries into
// outcomes: exact pairs, groups that cannot be paired one to one, near,
// same-day and missing contacts, spare and QRZ-only entries.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/flat_map.hpp"
#include "base/ids.hpp"
#include "model/qso.hpp"
#include "qrz/key_table.hpp"
#include "qrz/keys.hpp"
#include "qrz/matching.hpp"
#include "qrz/report.hpp"

namespace korvale::qrz {

// What the check learnt of one exactly paired contact.
struct PairReceipt {
    std::string fingerprint;
    bool confirmed = false;
    bool operator==(const PairReceipt&) const = default;
};

// The log as every account of one check sees it, and what the accounts add
// up to.
struct CheckContext {
    // live contacts in view order, with their keys
    std::vector<Uuid> live_ids;
    std::vector<model::Qso> live;
    // The ContactKeys of the live contacts are numbered first, from 0 to
    // live_key_count - 1 (the live key set); the entries of the accounts
    // add theirs after them.
    KeyTable contact_keys;
    std::uint32_t live_key_count = 0;
    std::vector<std::uint32_t> live_key_of;  // per live contact
    MinuteIndex trashed_minutes;
    CallIndex trashed_calls;

    QrzCheckReport report;
    FlatMap<Uuid, PairReceipt> receipts;
    std::vector<QrzEntry> qrz_only;  // in fetch order until the run sorts them
    std::vector<SpareEntry> spares;

    // The receipt fingerprint of a contact; throws when it cannot be made.
    std::function<std::string(const model::Qso&)> fingerprint;
};

// The live contacts' keys, and indexes over the trashed list.
CheckContext qrz_check_context(std::vector<Uuid> live_ids, std::vector<model::Qso> live,
                               std::span<const model::Qso> trashed);

// The entries QRZ holds of one callsign (the contact's base call); none
// when asking failed.
using CallLookup = std::function<std::optional<std::vector<QrzEntry>>(const model::Qso& contact)>;

struct AccountBook {
    std::string call;               // the account's callsign
    std::vector<QrzEntry> entries;  // in the order QRZ gave them
    ContactKeySet confirmed;
};

// Adds the account's outcomes to the context. Fails only when a
// fingerprint cannot be made.
void classify_qrz_logbook(CheckContext& context, AccountBook book, const CallLookup& lookup);

// Takes every APP_QRZLOG_* field out of the entry.
void drop_qrz_log_fields(QrzEntry& entry);

}  // namespace korvale::qrz
