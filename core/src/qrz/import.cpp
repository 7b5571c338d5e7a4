/*
 * Decides which QRZ entries may still become new contacts by setting them against a snapshot of
 * the log. Both qrz_local_log overloads go through one template, which pairs live ids with their
 * contacts and reads the trashed ones through the store. qrz_match_candidates hands such a
 * snapshot to the nearness search, while qrz_new_contacts compares exact contact keys.
 * qrz_take_spares works on the check's saved state alone and needs no store.
 */
#include "qrz/import.hpp"

#include <algorithm>
#include <iterator>
#include <optional>

#include "logbooks/view_queries.hpp"
#include "model/view.hpp"
#include "qrz/matching.hpp"

namespace korvale::qrz {

namespace {

// The views kept, in id order: the order the store reads them in, which a
// session's contact cache does not keep once refreshed.
template <class Views, class Keep>
std::vector<const model::QsoView*> in_id_order(const Views& views, Keep&& keep) {
    // The pointers refer into views, so the result may be used only while the views are alive.
    std::vector<const model::QsoView*> out;
    for (const auto& v : views)
        if (const model::QsoView& view = model::view_of(v); keep(view)) out.push_back(&view);
    const auto by_id = [](const model::QsoView* a, const model::QsoView* b) { return a->id < b->id; };
    // Testing first takes one linear pass, so views that already come in order skip the sort.
    if (!std::is_sorted(out.begin(), out.end(), by_id)) std::sort(out.begin(), out.end(), by_id);
    return out;
}

template <class Views>
std::vector<model::Qso> trashed_contacts(store::Store& store, const Views& views) {
    std::vector<model::Qso> out;
    for (auto& [id, qso] : logbooks::qsos_with_confirmations(store, views)) out.push_back(std::move(qso));
    return out;
}

template <class Views>
QrzLocalLog local_log(store::Store& store, const Views& views) {
    QrzLocalLog log;
    for (const model::QsoView* view :
         in_id_order(views, [](const model::QsoView& v) { return model::current_qso(v) != nullptr; })) {
        log.live_ids.push_back(view->id);
        log.live.push_back(*model::current_qso(*view));
    }
    log.trashed = trashed_contacts(store, views);
    return log;
}

}  // namespace

QrzLocalLog qrz_local_log(store::Store& store, std::span<const model::QsoView> views) {
    return local_log(store, views);
}

QrzLocalLog qrz_local_log(store::Store& store, std::span<const model::SharedView> views) {
    return local_log(store, views);
}

std::vector<QrzEntry> qrz_match_candidates(store::Store& store, std::span<const model::SharedView> views,
                                           std::vector<QrzEntry> entries) {
    QrzLocalLog log = local_log(store, views);
    std::vector<model::Qso> local = std::move(log.live);
    // Trashed contacts go behind the live ones in one list, so both block an entry alike; the ids
    // play no part in this search.
    std::move(log.trashed.begin(), log.trashed.end(), std::back_inserter(local));
    return qrz_unplaced_entries(local, std::move(entries));
}

std::vector<model::Qso> qrz_new_contacts(store::Store& store, std::span<const model::SharedView> views,
                                         std::vector<model::Qso> candidates) {
    // Filled before the candidates are looked at and not added to afterwards, so two candidates
    // sharing a key both pass when the log does not have it.
    ContactKeySet known;
    for (const model::SharedView& view : views)
        if (const model::Qso* q = model::current_qso(*view)) known.insert(qrz_contact_key(*q));
    for (const model::Qso& q : trashed_contacts(store, views)) known.insert(qrz_contact_key(q));
    std::vector<model::Qso> out;
    for (model::Qso& q : candidates)
        if (!known.contains(qrz_contact_key(q))) out.push_back(std::move(q));
    return out;
}

std::vector<model::Qso> qrz_take_spares(QrzCheckState& state, std::span<const std::string> kinds) {
    std::vector<model::Qso> chosen;
    std::vector<SpareEntry> kept;
    // Each spare is moved to one of the two lists, so state.spares holds moved-from entries until
    // kept replaces it. With no kinds given nothing is chosen and the state ends as it was.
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
