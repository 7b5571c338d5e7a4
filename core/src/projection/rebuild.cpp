#include "projection/rebuild.hpp"

#include "model/confirmation_json.hpp"
#include "model/view_json.hpp"
#include "store/export.hpp"
#include "store/meta_keys.hpp"
#include "store/replicated.hpp"
#include "store/rows.hpp"

namespace korvale::projection {
using namespace store;
namespace {

std::int64_t next_views_changed(Connection& c) {
    auto current = load_meta<std::int64_t>(c, meta_key::views_changed).value_or(0);
    put_meta_json(c, meta_key::views_changed, std::to_string(current + 1));
    return current + 1;
}

void bind_all(Statement& s, std::initializer_list<SqlValue> values) {
    s.reset();
    int i = 1;
    for (const auto& v : values) s.bind(i++, v);
    s.step();
}

std::int64_t flag(bool b) { return b ? 1 : 0; }

void write_nodes(Connection& c, const VerifiedEventSet& result) {
    c.execute_batch("DELETE FROM nodes");
    Statement insert(c,
                     "INSERT INTO nodes(digest,device_id,sequence,previous,entity_id,event_id,parents,kind,"
                     "creation,stub,valid,refused,ord) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)");
    std::int64_t ord = 0;
    for (const NodeRow& n : result.nodes) {
        const std::string device = n.device_id.to_string(), entity = n.entity_id.to_string(),
                          event = n.event_id.to_string(), parents = json::to_compact(n.parents);
        const bool stub = n.stub || result.erased_digests.contains(n.digest);
        SqlValue previous = n.previous ? SqlValue(std::string_view(*n.previous)) : SqlValue(nullptr);
        bind_all(insert, {std::string_view(n.digest), std::string_view(device),
                          static_cast<std::int64_t>(n.sequence), previous, std::string_view(entity),
                          std::string_view(event), std::string_view(parents), n.kind, flag(n.creation),
                          flag(stub), flag(n.valid), flag(n.refused), ord++});
    }
}

void write_confirmations(Connection& c, const VerifiedEventSet& result) {
    c.execute_batch("DELETE FROM confirmations");
    Statement insert(c, "INSERT INTO confirmations(digest,qso,channel,timestamp,device,json) VALUES (?,?,?,?,?,?)");
    for (const ConfirmationRow& r : result.confirmations) {
        const std::string qso = r.qso.to_string(), device = r.device.to_string(),
                          text = json::to_compact(r.confirmation);
        bind_all(insert, {std::string_view(r.digest), std::string_view(qso), std::string_view(r.confirmation.channel),
                          std::string_view(r.timestamp), std::string_view(device), std::string_view(text)});
    }
}

void write_views(Connection& c, const VerifiedEventSet& result) {
    const std::int64_t changed = next_views_changed(c);
    c.execute_batch("DELETE FROM views");
    Statement insert(c, "INSERT INTO views(id,json,digest,state,changed) VALUES (?,?,?,?,?)");
    for (const model::QsoView& v : result.views) {
        const model::ViewRow row = model::view_row(v);
        bind_all(insert, {std::string_view(row.id), std::string_view(row.json), std::string_view(row.digest),
                          std::int64_t{row.state}, changed});
    }
}

}  // namespace

void renew_views_version(Connection& connection) {
    put_meta_json(connection, meta_key::views_version, "\"" + new_uuid_v4_text() + "\"");
}

void rebuild_projection(Connection& c, const Context& context, const ProgressFn& progress,
                        const Parallelism& parallelism) {
    const Bundle set = load_verification_set(c);
    const VerifiedEventSet result = verify_event_set(context, set, progress, parallelism);
    const std::size_t total = result.nodes.size() + result.views.size();
    if (progress) progress("save", 0, total);
    {
        Statement erase(c, "DELETE FROM events WHERE id=?");
        for (const auto& digest : result.erased_digests) bind_all(erase, {std::string_view(digest)});
    }
    write_nodes(c, result);
    write_confirmations(c, result);
    write_views(c, result);
    // Cached bucket hashes describe the old projection.
    c.execute_batch("DELETE FROM state_buckets");
    renew_views_version(c);
    if (progress) progress("save", total, total);
}

std::size_t store_events_and_rebuild(Connection& c, const Context& context, const std::vector<SignedEvent>& events,
                                     const ProgressFn& progress) {
    std::size_t added = 0;
    for (const SignedEvent& e : events) {
        if (write_digest_keyed(c, Table::events, json::to_canonical(e)).second) ++added;
    }
    rebuild_projection(c, context, progress);
    return added;
}

}  // namespace korvale::projection
