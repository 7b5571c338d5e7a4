/*
 * Names damaged contacts from their event graph instead of the projected views, and replaces those
 * views from verified events. The two functions share only the store, and naming writes nothing to
 * it.
 */
#include "logbooks/repair.hpp"

#include "base/error.hpp"
#include "logbooks/messages.hpp"
#include "logbooks/view_queries.hpp"
#include "projection/rebuild.hpp"
#include "store/authorize.hpp"

namespace korvale::logbooks {

std::vector<DamagedContact> name_damaged_contacts(store::Store& store, const std::vector<std::string>& ids) {
    std::vector<DamagedContact> out;
    out.reserve(ids.size());
    for (const std::string& id : ids) {
        DamagedContact named{id, std::nullopt, std::nullopt};
        // The try sits inside the loop so that one unreadable contact does not cost the others
        // their names. An id that does not parse, or has no content, keeps both fields empty, so
        // the result matches the input one to one, in order.
        try {
            if (const auto contact = parse_uuid(id))
                if (auto qso = content_at_graph_heads(store.connection, *contact)) {
                    named.call = std::move(qso->call);
                    named.start_utc = std::move(qso->start_utc);
                }
        } catch (const Error&) {
            // Its events are damaged too: the id is all that can be said.
        }
        out.push_back(std::move(named));
    }
    return out;
}

void rebuild_log(store::Store& store) {
    const store::Context context = store::require_context(store);
    // Immediate takes the write lock before the events are read, so no other connection can add
    // one between verification and the rewrite.
    store::Transaction transaction(store.connection, store::Transaction::Kind::immediate);
    store::VerifiedEventSet verified;
    try {
        verified = projection::verify_stored_log(store.connection, context, nullptr);
    } catch (const Error& e) {
        throw Error(messages::events_do_not_verify(), e);
    }
    projection::write_projection(store.connection, verified, nullptr);
    transaction.commit();
}

}  // namespace korvale::logbooks
