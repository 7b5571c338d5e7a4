/*
 * Syncs with a list of peers on several threads and returns the outcomes in list order. The
 * threads share one work object and draw the next peer from its counter, so a slow peer holds up
 * one thread while the others go on. A peer's failure becomes text in its result; an exception
 * that escapes a worker's loop is held until the threads are joined, then ends the call as an
 * interrupted sync.
 */
#include "sync/workers.hpp"

#include <algorithm>
#include <exception>
#include <thread>

#include "base/error.hpp"
#include "network/relay_url.hpp"
#include "sync/messages.hpp"

namespace korvale::sync {
namespace {

// One line for the operator: the whole chain of causes.
std::string line_of(const std::exception& e) {
    if (const auto* error = dynamic_cast<const Error*>(&e)) return error->full_text();
    return e.what();
}

// Tries each address in order; gives the failure text, or none.
std::optional<std::string> sync_one(SyncWork& work, store::Store& store, const SyncTarget& peer) {
    if (peer.addresses.empty()) return "no route to this device";
    std::string failures;
    for (const std::string& address : peer.addresses) {
        try {
            const bool p2p = model::is_route_address(address);
            if (p2p && work.p2p_endpoint) work.p2p_endpoint();
            const TransportKind transport = p2p ? TransportKind::p2p : TransportKind::direct_tcp;
            // Rounds that end apart are repeated on the same address; the next address is tried
            // only after this one has thrown.
            sync_until_agreed([&] { return work.round(store, peer.device, address, transport); });
            return std::nullopt;
        } catch (const std::exception& e) {
            if (!failures.empty()) failures += " \u00b7 ";
            failures += line_of(e);
        }
    }
    return failures;
}

}  // namespace

std::vector<PeerSyncResult> sync_worker_thread(SyncWork& work) {
    std::vector<PeerSyncResult> results;
    for (;;) {
        // Each call takes a different index. With 3 peers and 2 workers the counter gives out 0 to
        // 4: 0, 1 and 2 are synced, 3 and 4 end the workers.
        const std::size_t index = work.next.fetch_add(1);
        if (index >= work.peers.size()) return results;
        const SyncTarget& peer = work.peers[index];
        std::optional<std::string> error;
        try {
            store::Store store = work.open_store();
            error = sync_one(work, store, peer);
        } catch (const std::exception& e) {
            error = line_of(e);
        }
        // Runs on the worker's thread with no lock held, so the callback can be entered from
        // several threads at once.
        if (work.record_outcome) work.record_outcome(peer.device, !error, error);
        results.push_back(PeerSyncResult{index, error, peer.device, !error});
    }
}

std::vector<PeerSyncResult> sync_peers(SyncWork& work) {
    const std::size_t count = std::min(work.peers.size(), kSyncWorkers);
    // Sized before the threads start: each thread writes only its own slot, so the slots need no
    // lock.
    std::vector<std::vector<PeerSyncResult>> lists(count);
    std::vector<std::exception_ptr> failures(count);
    std::vector<std::thread> workers;
    for (std::size_t i = 0; i < count; ++i) {
        workers.emplace_back([&, i] {
            try {
                lists[i] = sync_worker_thread(work);
            } catch (...) {
                // An exception leaving a thread's function would terminate the process.
                failures[i] = std::current_exception();
            }
        });
    }
    // All threads are joined before any throw, because they use these locals by reference and
    // destroying a joinable thread terminates the process.
    for (auto& worker : workers) worker.join();
    for (const auto& failure : failures)
        if (failure) throw Error(messages::sync_interrupted(), failure);
    std::vector<PeerSyncResult> results;
    for (auto& list : lists) results.insert(results.end(), list.begin(), list.end());
    std::sort(results.begin(), results.end(),
              [](const PeerSyncResult& a, const PeerSyncResult& b) { return a.index < b.index; });
    return results;
}

}  // namespace korvale::sync
