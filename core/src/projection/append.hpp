#pragma once
// Incremental admission: a causally ordered batch of new events enters the
// node graph, with its confirmation records, dirty buckets and the views of
// the contacts it touches.
#include <vector>

#include "projection/nodes.hpp"
#include "store/parallel.hpp"
#include "store/sqlite.hpp"
#include "store/verify.hpp"

namespace korvale::projection {

// Every event follows its previous event and parents when they are in the
// list, and no digest is in nodes yet. Runs inside the caller's write
// transaction; the first broken rule is thrown (messages in
// tests/projection/append_test.cpp, Admission.RuleMessages) and the caller
// rolls back. The contacts' changes are moved into their views.
void append_event(store::Connection& connection, std::vector<BatchEvent> events, const store::ProgressFn& progress,
                  const store::Parallelism& parallelism = store::Parallelism{});

}  // namespace korvale::projection
