#pragma once
// Reading the replicated state back as one bundle.
#include "store/bundle.hpp"
#include "store/sqlite.hpp"

namespace korvale::store {

// Reads grants, revocations, packs, links, claims, peer claims and proofs;
// events, presets, settings and routes stay empty.
Bundle load_records_without_events(Connection& connection);

// Reads grants, revocations, every event (ascending digest) and the counted
// tables into one set, with presets, settings and routes left empty.
Bundle load_verification_set(Connection& connection);

// The whole replicated state, read in one snapshot.
Bundle export_bundle(Connection& connection);

}  // namespace korvale::store
