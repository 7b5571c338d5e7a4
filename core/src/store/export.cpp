#include "store/export.hpp"

#include "store/replicated.hpp"
#include "store/rows.hpp"

namespace korvale::store {
namespace {

std::vector<json::Value> load_values(Connection& c, Table table) {
    return load_table_json(c, table, [](std::string_view t) { return json::parse_value(t); });
}

std::vector<SignedGrant> load_grants(Connection& c) {
    return load_table_json(c, Table::grants, [](std::string_view t) { return json::from_text<SignedGrant>(t); });
}

std::vector<SignedRevocation> load_revocations(Connection& c) {
    return load_table_json(c, Table::revocations,
                           [](std::string_view t) { return json::from_text<SignedRevocation>(t); });
}

std::vector<SignedEvent> load_events(Connection& c) {
    return load_table_json(c, Table::events, [](std::string_view t) { return json::from_text<SignedEvent>(t); });
}

}  // namespace

Bundle load_records_without_events(Connection& c) {
    Bundle set;
    set.grants = load_grants(c);
    set.revocations = load_revocations(c);
    set.packs = load_values(c, Table::packs);
    set.links = load_values(c, Table::links);
    set.claims = load_values(c, Table::claims);
    set.peer_claims = load_values(c, Table::peer_claims);
    set.proofs = load_values(c, Table::proofs);
    return set;
}

Bundle load_verification_set(Connection& c) {
    Bundle set = load_records_without_events(c);
    set.events = load_events(c);
    return set;
}

Bundle export_bundle(Connection& c) {
    // One read transaction, so a backup never mixes states committed
    // between two of its reads.
    std::optional<Transaction> snapshot;
    if (!c.in_transaction()) snapshot.emplace(c, Transaction::Kind::deferred);
    Bundle b = load_verification_set(c);
    b.presets = load_values(c, Table::presets);
    b.settings = load_values(c, Table::settings);
    b.routes = load_table_json(c, Table::routes, [](std::string_view t) { return json::from_text<SignedRoute>(t); });
    if (snapshot) snapshot->commit();
    return b;
}

}  // namespace korvale::store
