#pragma once
// The checks of the bundle sections whose records belong to the claims,
// match proofs and rule packs: what a bundle from another device of this
// logbook (a sync delta, a restored backup) must pass before its links,
// claims, peer claims, proofs and packs are stored. Texts are English only.
// Pinned by core/tests/sync/peer_records_test.cpp.
#include "logbooks/apply.hpp"

namespace korvale::sync {

// Links and proofs must also be signed by a device that holds a grant of
// this collection ("link from a device this collection does not know",
// "proof from a device this collection does not know"), and an own claim's
// grant must be of this collection ("claim grant belongs to another
// collection"); a revoked device's records are stored as they arrive, and
// the readers leave them out.
const logbooks::SectionChecks& peer_record_checks();

}  // namespace korvale::sync
