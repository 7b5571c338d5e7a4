#pragma once
// The log's contacts as a QRZ check and import look at them, and which QRZ
// entries of the last check an import may add: those no live or trashed
// contact accounts for, judged against the log as it is now.
#include <span>
#include <string>
#include <vector>

#include "base/ids.hpp"
#include "model/qso.hpp"
#include "model/view.hpp"
#include "qrz/report.hpp"
#include "store/store.hpp"

namespace korvale::qrz {

// The log as the check and the import look at it: the current contact of
// every live view, and what every contact in the trash and not in conflict
// showed when it was trashed, with its confirmations (as
// logbooks::qsos_with_confirmations gives it); each list in id order.
struct QrzLocalLog {
    std::vector<Uuid> live_ids;
    std::vector<model::Qso> live;  // beside live_ids
    std::vector<model::Qso> trashed;
};

// From every view of the log, in any order: the store's, or a session's
// contact cache. Only the trashed contacts are read through the store, one
// by one.
QrzLocalLog qrz_local_log(store::Store& store, std::span<const model::QsoView> views);
QrzLocalLog qrz_local_log(store::Store& store, std::span<const model::SharedView> views);

// Of the QRZ-only entries, those no live or trashed contact of the views
// (every view of the log) is near, within 15 minutes of or on the same day
// as; one per ContactKey.
std::vector<QrzEntry> qrz_match_candidates(store::Store& store, std::span<const model::SharedView> views,
                                           std::vector<QrzEntry> entries);

// The candidates whose ContactKey no live or trashed contact of the views
// has, in order; equal candidates are all kept.
std::vector<model::Qso> qrz_new_contacts(store::Store& store, std::span<const model::SharedView> views,
                                         std::vector<model::Qso> candidates);

// Takes the spare entries of these kinds out of the state (the others stay,
// in order) and gives their contacts.
std::vector<model::Qso> qrz_take_spares(QrzCheckState& state, std::span<const std::string> kinds);

}  // namespace korvale::qrz
