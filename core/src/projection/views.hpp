#pragma once
// The view of each contact: its current versions (the heads of its node
// graph) as one row of table views, and the meta counters the change feed
// follows.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/change.hpp"
#include "model/view.hpp"
#include "model/view_json.hpp"
#include "projection/nodes.hpp"
#include "projection/ordered_jobs.hpp"
#include "projection/state_buckets.hpp"
#include "store/parallel.hpp"
#include "store/sqlite.hpp"

namespace korvale::projection {

// The row of one view; throws when its canonical text cannot be written or
// is not UTF-8.
model::ViewRow compute_view_row(const model::QsoView& view);

// Runs a statement whose parameters are (id, json, digest, state, changed,
// content, start_utc), the digest standing for start_digest as well: the
// columns of the order are made from the text written beside them.
void write_view_row(store::Statement& statement, const model::ViewRow& row, std::int64_t changed);

// meta views_changed + 1 (1 when absent), written back and returned.
std::int64_t next_views_changed(store::Connection& connection);
// meta views_version := a new random UUID.
void renew_views_version(store::Connection& connection);

// Moved from once, into the view of the contact whose head they are.
using ChangesByDigest = std::unordered_map<std::string_view, model::Change*>;

// What one append hands its view phase.
struct ViewPhase {
    const NodeCache& nodes;             // appended in this call
    const std::vector<Uuid>& touched;   // first-touch order
    const model::UuidSet& touched_set;  // the same, to look up
    const ChangesByDigest& changes;     // of appended non-confirm events
    const std::set<Uuid>& confirm_touched;
};

// Rewrites the views of the touched contacts and stamps the confirm-touched
// ones; adds the views buckets of the touched contacts. True when a view row
// was deleted.
bool refresh_contact_views(store::Connection& connection, const ViewPhase& phase, DirtyBuckets& dirty,
                           const store::Parallelism& parallelism = store::Parallelism{});

}  // namespace korvale::projection
