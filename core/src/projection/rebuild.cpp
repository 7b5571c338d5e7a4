/*
 * Rebuilds the derived tables from the stored log in two steps. verify_stored_log loads the
 * records, decodes the events on workers and runs the event-set verification, passing along the
 * purges that the current nodes show as accepted. write_projection then replaces nodes,
 * confirmations and views with the result, drops the events, claims and proofs that purges erased,
 * and marks the state buckets dirty. Both steps use the nodes table, which is read before it is
 * replaced and queried again afterwards, so their order matters.
 */
#include "projection/rebuild.hpp"

#include <set>

#include <fmt/format.h>

#include "model/view_json.hpp"
#include "projection/confirmations.hpp"
#include "projection/nodes.hpp"
#include "projection/ordered_jobs.hpp"
#include "projection/state_buckets.hpp"
#include "projection/views.hpp"
#include "store/export.hpp"
#include "store/meta_keys.hpp"
#include "store/replicated.hpp"
#include "store/rows.hpp"

namespace korvale::projection {
namespace {


void report(const ProgressFn& progress, std::size_t done, std::size_t total) {
    if (progress) progress("save", done, total);
}

// A node's stored number is its place in the verification result, counted from 1. The result is
// const, so the stub flag is set on a copy for digests erased in this pass.
void write_nodes(Connection& c, const store::VerifiedEventSet& result, const ProgressFn& progress, std::size_t total) {
    c.execute_batch("DELETE FROM nodes");
    NodeWriter writer(c);
    for (std::size_t i = 0; i < result.nodes.size(); ++i) {
        if (i % kProgressEvery == 0) report(progress, i, total);
        NodeRow node = result.nodes[i];
        if (result.erased_digests.contains(node.digest)) node.stub = true;
        writer.insert(node, static_cast<std::int64_t>(i + 1));
    }
}

// Kept beside the nodes so that a sync round need not search them.
void write_wanted_stubs(Connection& c, const store::VerifiedEventSet& result) {
    // The purged entities are gathered in a pass of their own, since a purge may stand after the
    // stubs it accounts for.
    std::set<Uuid> erased;
    for (const NodeRow& node : result.nodes)
        if (node.kind == "purge" && node.valid && !node.refused) erased.insert(node.entity_id);
    std::vector<std::string> wanted;
    for (const NodeRow& node : result.nodes)
        if (node.stub && !erased.contains(node.entity_id)) wanted.push_back(node.digest);
    // An empty list is stored as no key at all; wanted_stubs() reads an absent key as an empty
    // set.
    if (wanted.empty())
        store::delete_meta(c, store::meta_key::wanted_stubs);
    else
        store::put_meta(c, store::meta_key::wanted_stubs, wanted);
}

void write_confirmations(Connection& c, const store::VerifiedEventSet& result) {
    c.execute_batch("DELETE FROM confirmations");
    for (const store::ConfirmationRow& r : result.confirmations)
        insert_confirmation(c, r.digest, r.qso, r.timestamp, r.device, r.confirmation);
}

void write_views(Connection& c, const store::VerifiedEventSet& result, const ProgressFn& progress, std::size_t total,
                 const Parallelism& parallelism) {
    c.execute_batch("DELETE FROM views");
    // Each job gets just its view, so rows are computed on workers while the connection is used on
    // this thread alone.
    const auto rows = run_in_item_order<model::ViewRow>(
        result.views, [](const model::QsoView& v) { return compute_view_row(v); }, nullptr, parallelism);
    // One change number is shared by all rows of the rebuild.
    const std::int64_t changed = next_views_changed(c);
    store::Statement insert(c,
                            "INSERT INTO views(id,json,digest,state,changed,content,start_utc,start_digest) "
                            "VALUES (?1,?2,?3,?4,?5,?6,?7,?3)");
    const std::size_t n = result.nodes.size();
    for (std::size_t j = 0; j < rows.size(); ++j) {
        // Views continue the count where the nodes stopped: with 100 nodes and 40 views, the first
        // view reports 100 of 140.
        if (j % kProgressEvery == 0) report(progress, n + j, total);
        write_view_row(insert, rows[j], changed);
    }
}

}  // namespace

store::IdSet wanted_stubs(Connection& c) {
    const auto wanted = store::load_meta<std::vector<std::string>>(c, store::meta_key::wanted_stubs);
    return wanted ? store::IdSet(wanted->begin(), wanted->end()) : store::IdSet{};
}

// Reads nodes as the last projection left them. The test on valid and refused is the same as in
// write_wanted_stubs and purged_entities; the three have to agree on what an accepted purge is.
store::CarriedOutPurges carried_out_purges(Connection& c) {
    store::CarriedOutPurges out;
    store::Statement s(c, "SELECT digest FROM nodes WHERE kind='purge' AND valid=1 AND refused=0");
    while (s.step()) out.insert(s.text(0));
    return out;
}

std::vector<SignedEvent> all_events(Connection& c, const Parallelism& parallelism) {
    // The texts are read here over the connection, and the workers only parse them. If several
    // fail to decode, the earliest in the list is the one reported.
    const std::vector<std::string> texts = store::load_table_texts(c, store::Table::events);
    return run_in_item_order<SignedEvent>(
        texts, [](const std::string& t) { return json::from_text<SignedEvent>(t); }, nullptr, parallelism);
}

store::VerifiedEventSet verify_stored_log(Connection& c, const Context& context, const ProgressFn& progress,
                                          const Parallelism& parallelism) {
    store::Bundle set = store::load_records_without_events(c);
    set.events = all_events(c, parallelism);
    // The accepted purges have to be read before write_projection runs, because it deletes the
    // nodes they come from.
    return store::verify_event_set(context, set, progress, parallelism, carried_out_purges(c));
}

void rebuild_projection(Connection& c, const Context& context, const ProgressFn& progress,
                        const Parallelism& parallelism) {
    write_projection(c, verify_stored_log(c, context, progress, parallelism), progress, parallelism);
}

// The order of the steps matters: nodes are written before purged_entities queries them, and the
// buckets are reset once events and views have changed, since the stored hashes describe the old
// rows.
void write_projection(Connection& c, const store::VerifiedEventSet& result, const ProgressFn& progress,
                      const Parallelism& parallelism) {
    const std::size_t total = result.nodes.size() + result.views.size();
    {
        store::Statement erase(c, "DELETE FROM events WHERE id=?");
        for (const auto& digest : result.erased_digests) {
            erase.reset();
            erase.bind(1, std::string_view(digest));
            erase.step();
        }
    }
    write_nodes(c, result, progress, total);
    write_wanted_stubs(c, result);
    purged_entities(c);
    write_confirmations(c, result);
    write_views(c, result, progress, total, parallelism);
    // The loops report only at multiples of kProgressEvery, so the full count is reported here.
    report(progress, total, total);
    reset_state_buckets(c);
    renew_views_version(c);
}

void purged_entities(Connection& c) {
    std::set<std::string> erased;
    {
        store::Statement s(c, "SELECT DISTINCT entity_id FROM nodes WHERE kind='purge' AND valid=1 AND refused=0");
        while (s.step()) erased.insert(s.text(0));
    }
    if (erased.empty()) return;
    // A claim names its contact at the top level of its JSON, a proof inside its body. The table
    // names formatted into the statements come from this fixed list.
    for (auto [table, path] :
         {std::pair<std::string_view, std::string_view>{"claims", "$.qso_id"}, {"proofs", "$.body.qso_id"}}) {
        // Ids are collected before anything is deleted, so no row leaves a table while the SELECT
        // is still stepping through it.
        std::vector<std::string> doomed;
        {
            store::Statement s(c, fmt::format("SELECT id, json_extract(json, ?1) FROM {}", table));
            s.bind(1, path);
            while (s.step()) {
                // json_extract yields NULL when the path is absent; such a row names no contact
                // and stays.
                const auto id = s.optional_text(1);
                if (id && erased.contains(*id)) doomed.push_back(s.text(0));
            }
        }
        store::Statement erase(c, fmt::format("DELETE FROM {} WHERE id=?", table));
        for (const std::string& id : doomed) {
            erase.reset();
            erase.bind(1, std::string_view(id));
            erase.step();
        }
    }
}

}  // namespace korvale::projection
