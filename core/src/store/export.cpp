#include "store/export.hpp"

#include "store/replicated.hpp"
#include "store/rows.hpp"

namespace korvale::store {
namespace {

// Every row of the table read as T with the text reader.
template <class T>
std::vector<T> load(Connection& c, Table table) {
    return load_table_json(c, table, [](std::string_view t) { return json::from_text<T>(t); });
}

}  // namespace

Bundle load_records_without_events(Connection& c) {
    Bundle set;
    set.grants = load<SignedGrant>(c, Table::grants);
    set.revocations = load<SignedRevocation>(c, Table::revocations);
    set.packs = load<SignedBody>(c, Table::packs);
    set.links = load<SignedBody>(c, Table::links);
    set.claims = load<LocalClaim>(c, Table::claims);
    set.peer_claims = load<ClaimEnvelope>(c, Table::peer_claims);
    set.proofs = load<SignedBody>(c, Table::proofs);
    return set;
}

Bundle load_verification_set(Connection& c) {
    Bundle set = load_records_without_events(c);
    set.events = load<SignedEvent>(c, Table::events);
    return set;
}

Bundle export_bundle(Connection& c) {
    // One read transaction, so a backup never mixes states committed
    // between two of its reads.
    std::optional<Transaction> snapshot;
    if (!c.in_transaction()) snapshot.emplace(c, Transaction::Kind::deferred);
    Bundle b = load_verification_set(c);
    b.presets = load<SignedBody>(c, Table::presets);
    b.settings = load<SignedBody>(c, Table::settings);
    b.routes = load<SignedRoute>(c, Table::routes);
    if (snapshot) snapshot->commit();
    return b;
}

}  // namespace korvale::store
