#include "qrz/import.hpp"

#include <algorithm>

#include "logbooks/view_queries.hpp"
#include "model/view.hpp"
#include "qrz/matching.hpp"

namespace korvale::qrz {

std::vector<model::Qso> qrz_local_contacts(store::Store& store) {
    std::vector<model::Qso> local;
    for (const model::QsoView& v : logbooks::current_qso_views(store))
        if (const model::Qso* q = model::current_qso(v)) local.push_back(*q);
    for (auto& [id, q] : logbooks::qsos_with_confirmations(store)) local.push_back(std::move(q));
    return local;
}

std::vector<QrzEntry> qrz_match_candidates(store::Store& store, std::vector<QrzEntry> entries) {
    return qrz_unplaced_entries(qrz_local_contacts(store), std::move(entries));
}

std::vector<model::Qso> qrz_new_contacts(store::Store& store, std::vector<model::Qso> candidates) {
    ContactKeySet known;
    for (const model::Qso& q : qrz_local_contacts(store)) known.insert(qrz_contact_key(q));
    std::vector<model::Qso> out;
    for (model::Qso& q : candidates)
        if (!known.contains(qrz_contact_key(q))) out.push_back(std::move(q));
    return out;
}

std::vector<model::Qso> qrz_take_spares(QrzCheckState& state, std::span<const std::string> kinds) {
    std::vector<model::Qso> chosen;
    std::vector<SpareEntry> kept;
    for (SpareEntry& s : state.spares) {
        if (std::find(kinds.begin(), kinds.end(), s.kind) != kinds.end())
            chosen.push_back(std::move(s.entry));
        else
            kept.push_back(std::move(s));
    }
    state.spares = std::move(kept);
    return chosen;
}

}  // namespace korvale::qrz
