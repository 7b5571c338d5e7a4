#pragma once
// The delta exchange of a sync round: what the peer lacks, cut into delta
// messages of bounded size, and the peer's deltas stored as they come.
#include <cstddef>
#include <deque>
#include <string>
#include <utility>

#include "network/noise_session.hpp"
#include "store/rows.hpp"
#include "store/store.hpp"
#include "store/sync_state.hpp"
#include "sync/message.hpp"

namespace korvale::sync {

// Counted on the compact text of the whole delta message. Past the soft
// limit no further record joins a message (its first record excepted); the
// hard limit is the session's message bound.
inline constexpr std::size_t kDeltaSoftLimit = 0x300000;
inline constexpr std::size_t kDeltaHardLimit = 0x800000;

// What remains to be sent to one peer in one round: record rows first,
// table by table, then events in global event order: those past the peer's
// frontiers and those it holds only as stubs (Inventory::stubs).
struct DeltaPlan {
    std::deque<std::pair<store::Table, std::string>> records;
    std::deque<std::string> events;  // digests
};

// The replicated record tables in the order their rows are sent.
inline constexpr store::Table kDeltaTables[] = {
    store::Table::grants,      store::Table::revocations, store::Table::packs,  store::Table::links,
    store::Table::presets,     store::Table::settings,    store::Table::routes, store::Table::claims,
    store::Table::peer_claims, store::Table::proofs,
};

// "event chain fork at remote frontier" when the peer holds another event
// at a place of a chain this store holds.
DeltaPlan plan_delta(store::Connection& connection, const store::Inventory& peer);

// One delta message as it goes out: its text, and whether more follow.
struct DeltaText {
    std::string text;
    bool more = false;
};

// Takes records off the front of the plan into one delta message;
// "synchronization record too large" for a record past the hard limit.
DeltaText build_sync_delta(DeltaPlan& plan, store::Connection& connection);

// Plans and sends until a delta with `more` false has gone; with nothing
// to send that is one empty delta.
void send_deltas(network::NoiseSession& session, store::Store& store, const store::Inventory& peer);

// Reads and stores deltas until one with `more` false; each message is
// stored whole or not at all, and events whose predecessor comes in a
// later delta wait for it.
void receive_deltas(network::NoiseSession& session, store::Store& store);

}  // namespace korvale::sync
