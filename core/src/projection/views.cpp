/*
 * Turns the node graph of each contact into its row of table views and keeps two meta entries
 * beside it. refresh_contact_views drives an append: build_view finds the heads of one contact
 * after another through the connection, compute_view_row makes the rows under run_in_item_order,
 * and write_view_row stores them under one new views_changed number. Nodes appended by the call
 * must already be in table nodes, since the general case reads the whole graph from there.
 */
#include "projection/views.hpp"

#include <fmt/format.h>

#include "base/error.hpp"
#include "base/text.hpp"
#include "store/meta_keys.hpp"
#include "store/rows.hpp"

namespace korvale::projection {

model::ViewRow compute_view_row(const model::QsoView& view) {
    model::ViewRow row = model::view_row(view);
    if (!text::is_valid_utf8(row.json)) throw Error("view text is not valid UTF-8");
    return row;
}

void write_view_row(store::Statement& statement, const model::ViewRow& row, std::int64_t changed) {
    statement.reset();
    statement.bind(1, std::string_view(row.id));
    statement.bind(2, std::string_view(row.json));
    statement.bind(3, std::string_view(row.digest));
    statement.bind(4, std::int64_t{row.state});
    statement.bind(5, changed);
    statement.bind(6, std::int64_t{row.content});
    // A reset in SQLite keeps the old bindings, so NULL is bound explicitly; a row without content
    // would otherwise risk taking the start of the row written before it.
    if (row.content)
        statement.bind(7, std::string_view(row.start_utc));
    else
        statement.bind(7, nullptr);
    statement.step();
}

std::int64_t next_views_changed(store::Connection& connection) {
    // A stored 41 gives 42, an absent entry gives 1. The read and the write are separate steps, so
    // two writers get distinct numbers only when a transaction encloses both.
    const auto current = store::load_meta<std::uint64_t>(connection, store::meta_key::views_changed).value_or(0);
    const std::int64_t next = static_cast<std::int64_t>(current) + 1;
    store::put_meta_json(connection, store::meta_key::views_changed, std::to_string(next));
    return next;
}

void renew_views_version(store::Connection& connection) {
    store::put_meta_json(connection, store::meta_key::views_version, "\"" + new_uuid_v4_text() + "\"");
}

namespace {

// The stored event under digest; its change.
model::Change stored_change(store::Connection& connection, std::string_view digest) {
    auto event = store::load_json_by_id(connection, store::Table::events, digest,
                                        [](std::string_view t) { return json::from_text<store::SignedEvent>(t); });
    if (!event) throw Error("a valid event is missing its content");
    return std::move(event->body.payload);
}

std::optional<model::QsoView> build_view(store::Connection& connection, store::Statement& by_entity,
                                         const Uuid& contact, const std::vector<const NodeRow*>& appended,
                                         const ViewPhase& phase) {
    std::vector<NodeRow> read;
    std::vector<const NodeRow*> nodes;
    // A lone appended node without parents is taken as the whole graph, which spares the query; in
    // every other case all nodes of the contact are read.
    if (appended.size() == 1 && appended.front()->parents.empty()) {
        nodes = appended;
    } else {
        const std::string id = contact.to_string();
        by_entity.reset();
        by_entity.bind(1, std::string_view(id));
        while (by_entity.step()) read.push_back(node_from_row(by_entity));
        // Pointers are taken only after the last push_back, because growth of the vector would
        // move the rows.
        for (const NodeRow& n : read) nodes.push_back(&n);
    }
    // Keyed by digest, so the order of the variants does not depend on the order in which the
    // nodes were read.
    std::map<std::string_view, const NodeRow*> candidates;
    for (const NodeRow* n : nodes)
        if (n->valid && n->kind != "confirm") candidates.emplace(n->digest, n);
    // What remains are the heads. With A, then B and C both naming A as parent, A is dropped and B
    // and C stay, which makes a conflict. Invalid and confirm nodes supersede nothing.
    for (const NodeRow* n : nodes) {
        if (!n->valid || n->kind == "confirm") continue;
        for (const std::string& p : n->parents) candidates.erase(p);
    }
    if (candidates.empty()) return std::nullopt;
    model::QsoView view;
    view.id = contact;
    for (const auto& [digest, head] : candidates) {
        if (head->stub || head->kind == "purge") throw Error("erased contacts are rebuilt in full");
        model::Variant v;
        v.head = head->digest;
        v.author = head->device_id;
        // The change is moved out of the append's own event, so each digest can be used once;
        // heads from earlier appends are loaded from the store.
        if (auto it = phase.changes.find(digest); it != phase.changes.end())
            v.change = std::move(*it->second);
        else
            v.change = stored_change(connection, digest);
        // One deleting head marks the whole view deleted, even beside heads that do not delete.
        if (v.change.kind() == model::ChangeKind::delete_) view.deleted = true;
        view.variants.push_back(std::move(v));
    }
    view.conflict = view.variants.size() >= 2;
    return view;
}

}  // namespace

bool refresh_contact_views(store::Connection& connection, const ViewPhase& phase, DirtyBuckets& dirty,
                           const store::Parallelism& parallelism) {
    std::unordered_map<Uuid, std::vector<const NodeRow*>, model::UuidHash> appended;
    appended.reserve(phase.touched.size());
    for (const auto& [digest, node] : phase.nodes) appended[node.entity_id].push_back(&node);

    store::Statement by_entity(connection, fmt::format("SELECT {} FROM nodes WHERE entity_id=?", kNodeColumns));
    std::vector<std::optional<model::QsoView>> views;
    views.reserve(phase.touched.size());
    for (const Uuid& contact : phase.touched) {
        // Marked before the outcome is known, so a removed row dirties its bucket just as a
        // rewritten one does.
        dirty.add(kViewsTable, contact);
        views.push_back(build_view(connection, by_entity, contact, appended[contact], phase));
    }

    const auto rows = run_in_item_order<std::optional<model::ViewRow>>(
        views,
        [](const std::optional<model::QsoView>& v) -> std::optional<model::ViewRow> {
            if (!v) return std::nullopt;
            return compute_view_row(*v);
        },
        nullptr, parallelism);

    // Taken once, after all rows are computed: every row of this call shares the number, and a
    // failure while building leaves the counter alone.
    const std::int64_t changed = next_views_changed(connection);
    store::Statement upsert(connection,
                            "INSERT INTO views(id,json,digest,state,changed,content,start_utc,start_digest)\n"
                            "         VALUES (?1,?2,?3,?4,?5,?6,?7,?3)\n"
                            "         ON CONFLICT(id) DO UPDATE SET json=excluded.json, digest=excluded.digest,\n"
                            "           state=excluded.state, changed=excluded.changed, content=excluded.content,\n"
                            "           start_utc=excluded.start_utc, start_digest=excluded.start_digest");
    store::Statement erase(connection, "DELETE FROM views WHERE id=?");
    bool removed = false;
    for (std::size_t i = 0; i < phase.touched.size(); ++i) {
        const std::string id = phase.touched[i].to_string();
        if (!rows[i]) {
            erase.reset();
            erase.bind(1, std::string_view(id));
            erase.step();
            if (connection.changes() > 0) removed = true;
            continue;
        }
        write_view_row(upsert, *rows[i], changed);
    }
    if (phase.confirm_touched.empty()) return removed;
    store::Statement stamp(connection, "UPDATE views SET changed=? WHERE id=?");
    for (const Uuid& contact : phase.confirm_touched) {
        // Touched contacts already carry the new number. The stamp needs no dirty bucket, since
        // the bucket hash covers id and digest but not changed.
        if (phase.touched_set.contains(contact)) continue;
        const std::string id = contact.to_string();
        stamp.reset();
        stamp.bind(1, changed);
        stamp.bind(2, std::string_view(id));
        stamp.step();
    }
    return removed;
}

}  // namespace korvale::projection
