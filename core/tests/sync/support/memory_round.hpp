#pragma once
// Whole sync rounds between two stores of one process over an encrypted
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

// One round; gives the agreed hash or throws the initiator's error. The
// answering side has ended when it returns.
inline std::string run_memory_round(store::Store& from, store::Store& to, const Uuid& to_device) {
    auto streams = testing_support::stream_pair();
    std::thread answering([&] {
        // The answering side's failure reaches the caller as its refusal.
        testing_support::error_of([&] { respond_session(to, std::move(streams.b), {}); });
    });
    auto dialled = std::make_shared<std::unique_ptr<network::SessionStream>>(std::move(streams.a));
    const auto end = [&] {
        dialled->reset();  // a round that never dialled lets the other side go
        answering.join();
    };
    try {
        std::string hash = sync_with_peer(from, to_device, "127.0.0.1:7357", TransportKind::direct_tcp,
                                          [&] { return std::move(*dialled); });
        end();
        return hash;
    } catch (...) {
        end();
        throw;
    }
}

// One round: the initiator's error, or "no error". `to_device` is read by
// the caller beforehand: a store's connection serves one thread.
inline std::string memory_round(store::Store& from, store::Store& to, const Uuid& to_device) {
    return testing_support::error_of([&] { run_memory_round(from, to, to_device); });
}

// A whole sync as the workers run it, rounds again while the states end
// apart; `rounds`, when given, counts the rounds it took.
inline std::string memory_sync(store::Store& from, store::Store& to, const Uuid& to_device, int* rounds = nullptr) {
    return testing_support::error_of([&] {
        sync_until_agreed([&] {
            if (rounds) ++*rounds;
            return run_memory_round(from, to, to_device);
        });
    });
}

}  // namespace korvale::sync::testing
