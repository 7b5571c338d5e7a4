/*
 * Computes statistics with the request's filter over a store opened for this one call, and turns
 * the result into JSON before that store closes.
 */
#include "dispatch/arms.hpp"
#include "handlers/statistics.hpp"

namespace korvale::dispatch {

namespace {

json::Value statistics_arm(Session& session, requests::Statistics&& request) {
    store::Store store = handlers::open_joined_store(session);
    return json::to_value(handlers::handle_statistics(session, store, request.filter));
}

}  // namespace

void add_statistics_arms(ArmTable& table) { table.set<requests::Statistics, &statistics_arm>(); }

}  // namespace korvale::dispatch
