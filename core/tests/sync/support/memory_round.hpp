#pragma once
// One whole sync round between two stores of one process over an encrypted
// session in memory: `to` answers with its whole answering session on a
// thread of its own while `from` dials it.
#include <memory>
#include <string>
#include <thread>

#include "base/ids.hpp"
#include "network/support/memory_stream.hpp"
#include "store/store.hpp"
#include "support/error_of.hpp"
#include "sync/answer.hpp"
#include "sync/round.hpp"

namespace korvale::sync::testing {

// What a round says when the two sides' durable states differ.
inline constexpr const char* kApart = "peer acknowledgement differs from local durable state; retry synchronization";

// Gives the initiator's error, or "no error". `to_device` is read by the
// caller beforehand: a store's connection serves one thread.
inline std::string memory_round(store::Store& from, store::Store& to, const Uuid& to_device) {
    auto streams = testing_support::stream_pair();
    std::thread answering([&] {
        // The answering side's failure reaches the caller as its refusal.
        testing_support::error_of([&] { respond_session(to, std::move(streams.b), {}); });
    });
    auto dialled = std::make_shared<std::unique_ptr<network::SessionStream>>(std::move(streams.a));
    const std::string error = testing_support::error_of([&] {
        sync_with_peer(from, to_device, "127.0.0.1:7357", TransportKind::direct_tcp,
                       [&] { return std::move(*dialled); });
    });
    dialled->reset();  // a round that never dialled lets the other side go
    answering.join();
    return error;
}

}  // namespace korvale::sync::testing
