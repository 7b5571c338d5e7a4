/*
 * Connects endpoints of one process through sockets. A factory call makes a transport for a key,
 * bind() enters it in the network's table, and connect() finds the peer there, queues one end of a
 * socket pair for its accept() and runs the dial handshake on the other. A peer must therefore be
 * bound before it is dialled. The network owns the last transport, while the table and the
 * transports' links back are weak, so no cycle keeps them alive.
 */
#pragma once
// A peer-to-peer transport inside one process: endpoints find each other by
// id in a shared table, and every connection is a socket pair carrying the
// real framing. What a test can turn: whether an endpoint comes online, a
// bind or connect failure, and callers that never say hello.
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "network/p2p_framing.hpp"
#include "network/p2p_transport.hpp"
#include "network/relay_url.hpp"

namespace korvale::network::testing {

// Each transport takes a copy when it is made, so later changes do not reach it. An error that is
// set is thrown before the table or a socket is touched.
struct LoopbackBehaviour {
    bool online = true;
    std::optional<std::string> bind_error;
    std::optional<std::string> connect_error;
};

class LoopbackNetwork;

// Must be owned by a shared_ptr, because bind() uses shared_from_this().
class LoopbackTransport final : public PeerTransport, public std::enable_shared_from_this<LoopbackTransport> {
public:
    LoopbackTransport(std::weak_ptr<LoopbackNetwork> network, EndpointId id, std::optional<http::Url> relay,
                      LoopbackBehaviour behaviour)
        : network_(std::move(network)), id_(id), relay_(std::move(relay)), behaviour_(std::move(behaviour)) {}
    void bind() override;
    bool wait_online(std::chrono::milliseconds limit) override {
        std::unique_lock lock(mutex_);
        if (behaviour_.online) return true;
        // An offline endpoint waits here until close() or the limit, and both give false. The
        // predicate keeps a stray wake-up from ending the wait early.
        changed_.wait_for(lock, limit, [&] { return closed_; });
        return false;
    }
    model::EndpointAddress own_address() override {
        model::EndpointAddress a;
        a.id = id_;
        // Built in place: copying a temporary variant here trips a false
        // "may be used uninitialized" in optimised builds.
        if (relay_) a.addrs.emplace_back(std::in_place_type<model::RelayAddress>, relay_->text());
        return a;
    }
    std::unique_ptr<PeerStream> connect(const model::EndpointAddress& peer,
                                        std::chrono::steady_clock::time_point deadline) override;
    std::unique_ptr<PeerAttempt> accept() override { return attempts_.pop(); }
    void close() override {
        // The flag is raised first so that handshakes sharing it can stop. The table entry stays,
        // so a later dial can still find this transport and depends on offer() to turn it away.
        cancelled_->store(true);
        attempts_.close();
        std::lock_guard lock(mutex_);
        closed_ = true;
        ++closes;
        changed_.notify_all();
    }
    // A caller that connects and never says hello; the test keeps its end.
    std::optional<Socket> silent_caller() {
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return std::nullopt;
        // The attempt goes straight into this transport's own queue, with no lookup and no
        // dial_handshake on the end that is returned.
        if (!attempts_.push(std::make_unique<SocketAttempt>(Socket(fds[1]), id_, cancelled_))) return std::nullopt;
        return Socket(fds[0]);
    }
    // Called by the dialling transport. The attempt carries this side's id and cancel flag, and
    // false means the queue refused it.
    bool offer(Socket socket) {
        return attempts_.push(std::make_unique<SocketAttempt>(std::move(socket), id_, cancelled_));
    }
    const CancelFlag& cancelled() const noexcept { return cancelled_; }

    std::atomic<int> closes{0};

private:
    std::weak_ptr<LoopbackNetwork> network_;  // the network keeps the last transport
    EndpointId id_;
    std::optional<http::Url> relay_;
    LoopbackBehaviour behaviour_;
    AttemptQueue attempts_;
    // Shared with the queued attempts, so it outlives the transport if they do.
    CancelFlag cancelled_ = std::make_shared<std::atomic<bool>>(false);
    std::mutex mutex_;
    std::condition_variable changed_;
    bool closed_ = false;
};

class LoopbackNetwork : public std::enable_shared_from_this<LoopbackNetwork> {
public:
    static std::shared_ptr<LoopbackNetwork> create() { return std::make_shared<LoopbackNetwork>(); }

    PeerTransportFactory factory(LoopbackBehaviour behaviour = {}) {
        auto self = shared_from_this();
        // Holding `self` keeps the network alive as long as the factory. The new transport cannot
        // be found until bind() is called.
        return [self, behaviour](const SecretBytes& key, const std::optional<http::Url>& relay) {
            auto t = std::make_shared<LoopbackTransport>(self, model::endpoint_id(key), relay, behaviour);
            std::lock_guard lock(self->mutex_);
            self->last_ = t;
            return t;
        };
    }
    // The transport the last factory call made.
    std::shared_ptr<LoopbackTransport> last() {
        std::lock_guard lock(mutex_);
        return last_;
    }
    // Gives null both for an unknown id and for a transport that has since been destroyed.
    std::shared_ptr<LoopbackTransport> find(const EndpointId& id) {
        std::lock_guard lock(mutex_);
        auto it = endpoints_.find(id);
        return it == endpoints_.end() ? nullptr : it->second.lock();
    }
    void enter(const EndpointId& id, const std::shared_ptr<LoopbackTransport>& t) {
        std::lock_guard lock(mutex_);
        // A second bind with the same id replaces the first, and later dials go to the newer one.
        endpoints_[id] = t;
    }

private:
    std::mutex mutex_;
    std::map<EndpointId, std::weak_ptr<LoopbackTransport>> endpoints_;
    std::shared_ptr<LoopbackTransport> last_;
};

inline void LoopbackTransport::bind() {
    if (behaviour_.bind_error) throw Error(*behaviour_.bind_error);
    // If the network is gone, nothing is entered and no error is raised.
    if (auto network = network_.lock()) network->enter(id_, shared_from_this());
}

inline std::unique_ptr<PeerStream> LoopbackTransport::connect(const model::EndpointAddress& peer,
                                                              std::chrono::steady_clock::time_point deadline) {
    if (behaviour_.connect_error) throw Error(*behaviour_.connect_error);
    auto network = network_.lock();
    // The id alone selects the peer; its listed addresses are not used.
    auto target = network ? network->find(peer.id) : nullptr;
    if (!target) throw Error("no path to the endpoint");
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) throw os_error(errno);
    Socket mine(fds[0]);
    // The peer gets its end before the handshake starts, since the handshake needs someone there
    // to answer.
    if (!target->offer(Socket(fds[1]))) throw Error("no path to the endpoint");
    dial_handshake(mine, peer.id, deadline, cancelled_);
    return std::make_unique<FramedStream>(std::move(mine));
}

}  // namespace korvale::network::testing
