/*
 * Answers a snapshot request by building a fresh snapshot and turning it into JSON, through one
 * function that code elsewhere can also call.
 */
#include "dispatch/arms.hpp"
#include "handlers/snapshot.hpp"

namespace korvale::dispatch {

namespace {

json::Value snapshot_arm(Session& session, requests::Snapshot&&) { return snapshot_reply(session); }

}  // namespace

json::Value snapshot_reply(Session& session) { return handlers::snapshot_to_value(handlers::handle_snapshot(session)); }

void add_snapshot_arms(ArmTable& table) { table.set<requests::Snapshot, &snapshot_arm>(); }

}  // namespace korvale::dispatch
