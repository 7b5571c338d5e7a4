/*
 * Chooses which duplicates of a contact to delete and returns the deletions as corrections without
 * applying them. For each group it loads the live contacts, dates each by its earliest event, and
 * keeps the earliest one.
 */
#include "qrz/trash.hpp"

#include <algorithm>
#include <string>

#include "logbooks/view_queries.hpp"
#include "model/view.hpp"
#include "projection/feed.hpp"
#include "qrz/keys.hpp"

namespace korvale::qrz {

namespace {

struct SpareCandidate {
    std::string first_timestamp;
    std::uint64_t first_sequence = 0;
    // The heads of all the view's variants at the time of reading, handed on with the correction.
    std::vector<std::string> heads;
    Uuid id;
    ContactKey key;
};

bool seen_before(const SpareCandidate& a, const SpareCandidate& b) {
    // Timestamps are compared as text; the sequence number decides only when they are equal.
    if (a.first_timestamp != b.first_timestamp) return a.first_timestamp < b.first_timestamp;
    return a.first_sequence < b.first_sequence;
}

}  // namespace

std::vector<logbooks::Correction> qrz_spare_contacts(store::Store& store,
                                                     const std::vector<std::vector<Uuid>>& groups) {
    std::vector<logbooks::Correction> moves;
    for (const std::vector<Uuid>& group : groups) {
        std::vector<SpareCandidate> candidates;
        for (const Uuid& id : group) {
            const model::QsoView view = logbooks::load_qso_with_confirmations(store, id);
            const model::Qso* qso = model::current_qso(view);
            // Contacts that are not live are passed over, so they neither count towards the two
            // needed nor get deleted.
            if (!qso) continue;
            SpareCandidate c;
            bool first = true;
            for (const store::SignedEvent& e : projection::qso_event_json(store.connection, id)) {
                SpareCandidate seen{e.body.timestamp, e.body.sequence, {}, {}, {}};
                // Keeps the smallest event seen so far, so the events may come in any order. The
                // first flag is needed because the empty starting timestamp would sort before any
                // real one.
                if (first || seen_before(seen, c)) {
                    c.first_timestamp = std::move(seen.first_timestamp);
                    c.first_sequence = seen.first_sequence;
                }
                first = false;
            }
            for (const model::Variant& v : view.variants) c.heads.push_back(v.head.text());
            c.id = id;
            c.key = qrz_contact_key(*qso);
            candidates.push_back(std::move(c));
        }
        if (candidates.size() < 2) continue;
        // One differing key drops the whole group, since its members are then not copies of the
        // same contact.
        if (!std::all_of(candidates.begin(), candidates.end(),
                         [&](const SpareCandidate& c) { return c.key == candidates.front().key; }))
            continue;
        std::stable_sort(candidates.begin(), candidates.end(), seen_before);
        // Starts at 1 to spare the earliest. Three candidates give two corrections, for the second
        // and third; the stable sort leaves ties in group order.
        for (std::size_t i = 1; i < candidates.size(); ++i)
            moves.push_back(logbooks::Correction{candidates[i].id, candidates[i].heads, model::delete_change()});
    }
    return moves;
}

}  // namespace korvale::qrz
