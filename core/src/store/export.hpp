#pragma once
// Reading the replicated state back as one bundle.
#include "store/bundle.hpp"
#include "store/sqlite.hpp"

namespace korvale::store {

// Reads grants, revocations, every event (ascending digest) and the counted
// tables into one set, with presets, settings and routes left empty.
Bundle load_verification_set(Connection& connection);

// The whole replicated state, read in one snapshot.
Bundle export_bundle(Connection& connection);

}  // namespace korvale::store
