#pragma once
// Which QRZ entries of the last check an import may add: those no live or
// trashed contact accounts for, judged against the log as it is now.
#include <span>
#include <string>
#include <vector>

#include "model/qso.hpp"
#include "qrz/report.hpp"
#include "store/store.hpp"

namespace korvale::qrz {

// The live contacts, then the trashed ones: the list the re-check and the
// known-key filter look at.
std::vector<model::Qso> qrz_local_contacts(store::Store& store);

// Of the QRZ-only entries, those no local or trashed contact is near,
// within 15 minutes of or on the same day as; one per ContactKey.
std::vector<QrzEntry> qrz_match_candidates(store::Store& store, std::vector<QrzEntry> entries);

// The candidates whose ContactKey no live or trashed contact has, in order;
// equal candidates are all kept.
std::vector<model::Qso> qrz_new_contacts(store::Store& store, std::vector<model::Qso> candidates);

// Takes the spare entries of these kinds out of the state (the others stay,
// in order) and gives their contacts.
std::vector<model::Qso> qrz_take_spares(QrzCheckState& state, std::span<const std::string> kinds);

}  // namespace korvale::qrz
