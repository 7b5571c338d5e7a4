/*
 * Gathers the peer confirmation view from the logbook's store and the session's contact cache.
 * Missing database or unreadable context ends it early with the empty view; otherwise links,
 * claims and proofs are loaded, and the unclaimed contacts are sorted and cut to the limit.
 */
#include "handlers/services/peers_view.hpp"

#include <algorithm>
#include <filesystem>
#include <set>

#include "claim/claims.hpp"
#include "claim/links.hpp"
#include "contact_cache/contact_cache.hpp"
#include "logbooks/store.hpp"
#include "model/view.hpp"

namespace korvale::handlers {

PeersView handle_peers(session::Session& session) {
    PeersView view;
    std::error_code ec;
    // With the error code, a path that cannot be examined counts as absent instead of throwing.
    if (!std::filesystem::exists(session.folder() / logbooks::kDatabaseFile, ec)) return view;
    store::Store store = session::open_joined_store(session);
    try {
        view.identity = store::load_context(store.connection).authority;
    } catch (const Error&) {
        return view;  // not joined, or a context that does not read
    }

    view.links = claim::peer_link_rows(store);
    view.claims = claim::load_claims(store);
    view.peer_claims = confirmation_match::linked_peer_claims(store);
    view.outcomes = confirmation_match::peer_claims_view(store);
    view.proofs = confirmation_match::match_proof_outcomes(store);

    // A set, so that each cached contact is checked without going through all claims again.
    std::set<Uuid> claimed;
    for (const claim::LocalClaim& c : view.claims) claimed.insert(c.qso_id);
    const auto cache = contact_cache::cached_contacts(session.slot<contact_cache::ContactCacheSlot>(), store);
    for (const contact_cache::SharedView& v : *cache->contacts) {
        if (claimed.contains(v->id)) continue;
        if (const model::Qso* qso = model::current_qso(*v))
            view.claimable.push_back({v->id, qso->call, qso->start_utc, qso->band});
    }
    std::sort(view.claimable.begin(), view.claimable.end(), [](const auto& a, const auto& b) {
        if (a.start_utc != b.start_utc) return a.start_utc > b.start_utc;
        // Settles equal start times, so the cut below picks the same contacts each time.
        return a.qso_id < b.qso_id;
    });
    // Must follow the sort: of 250 contacts the 50 oldest go.
    if (view.claimable.size() > kClaimableLimit) view.claimable.resize(kClaimableLimit);
    return view;
}

}  // namespace korvale::handlers
