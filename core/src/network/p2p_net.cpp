// The real peer-to-peer transport: a TCP listener for direct callers, and,
// with a relay set, a listening connection to that relay whose invitations
// become incoming attempts. A dial tries the peer's direct addresses first
// and its relay after a short head start; the first path that answers wins.
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "base/threads.hpp"
#include "network/p2p_endpoint.hpp"
#include "network/p2p_framing.hpp"
#include "network/relay_protocol.hpp"

namespace korvale::network {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto kDirectHeadStart = 500ms;
constexpr auto kRelayIoLimit = 5s;
constexpr auto kRelayRetryPause = 100ms;
constexpr auto kDiallerJoinLag = 20ms;
constexpr auto kRelayRetry = 500ms;
constexpr auto kRelayPing = 10s;
constexpr auto kRelaySilence = 60s;

// Where direct callers reach this device: KORVALE_P2P_BIND (tests bind
// loopback), else every address on a system-chosen port.
std::string bind_address() {
    if (const char* v = std::getenv("KORVALE_P2P_BIND"); v && *v) return v;
    return "0.0.0.0:0";
}

std::vector<model::DirectAddress> interface_addresses(std::uint16_t port) {
    std::vector<model::DirectAddress> out;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return out;
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
        if ((i->ifa_flags & IFF_UP) == 0 || (i->ifa_flags & IFF_LOOPBACK) != 0) continue;
        model::DirectAddress a;
        std::memcpy(a.address.data(), &reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr, 4);
        a.port = port;
        out.push_back(a);
    }
    freeifaddrs(list);
    return out;
}

class NetTransport final : public PeerTransport {
public:
    NetTransport(const SecretBytes& key, std::optional<http::Url> relay, std::chrono::milliseconds keep_alive)
        : key_(key), id_(model::endpoint_id(key)), relay_(std::move(relay)), keep_alive_(keep_alive) {}
    ~NetTransport() override { close(); }

    void bind() override {
        const std::string where = bind_address();
        listener_ = listen_tcp(where);
        set_nonblocking(listener_);
        const std::uint16_t port = local_port(listener_);
        const auto host = model::parse_socket_address(where);
        if (host && std::any_of(host->address.begin(), host->address.end(), [](std::uint8_t b) { return b != 0; })) {
            model::DirectAddress a = *host;
            a.port = port;
            direct_.push_back(a);
        } else {
            direct_ = interface_addresses(port);
        }
        listener_thread_ = spawn_named("korvale-p2p", [this] { listen_direct(); });
        if (relay_) relay_thread_ = spawn_named("korvale-p2p", [this] { listen_relay(); });
    }

    bool wait_online(std::chrono::milliseconds limit) override {
        if (!relay_) return true;
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [&] { return joined_ || closed_->load(); }) && joined_;
    }

    model::EndpointAddress own_address() override {
        model::EndpointAddress a;
        a.id = id_;
        if (relay_) a.addrs.push_back(model::RelayAddress{relay_->text()});
        a.addrs.insert(a.addrs.end(), direct_.begin(), direct_.end());
        model::normalize_addresses(a.addrs);
        return a;
    }

    std::unique_ptr<PeerStream> connect(const model::EndpointAddress& peer, Clock::time_point deadline) override;

    std::unique_ptr<PeerAttempt> accept() override { return attempts_.pop(); }

    void close() override {
        if (closed_->exchange(true)) return;
        attempts_.close();
        {
            std::lock_guard lock(mutex_);
            if (relay_connection_) relay_connection_->shutdown();
            changed_.notify_all();
        }
        if (listener_thread_.joinable()) listener_thread_.join();
        if (relay_thread_.joinable()) relay_thread_.join();
    }

private:
    void listen_direct() {
        while (!closed_->load()) {
            std::optional<Socket> caller;
            try {
                caller = accept_pending(listener_);
            } catch (const Error&) {
                return;
            }
            if (!caller) {
                std::this_thread::sleep_for(50ms);
                continue;
            }
            attempts_.push(std::make_unique<SocketAttempt>(std::move(*caller), id_, closed_, keep_alive_));
        }
    }

    // Stays joined to the relay: rejoins after a lost connection (the relay
    // restarted, say) until the transport closes.
    void listen_relay() {
        while (!closed_->load()) {
            try {
                auto connection = std::make_shared<RelayConnection>(*relay_, key_, kRelayIoLimit);
                connection->join();
                {
                    std::lock_guard lock(mutex_);
                    if (closed_->load()) return;
                    relay_connection_ = connection;
                    joined_ = true;
                    changed_.notify_all();
                }
                auto last_heard = Clock::now();
                auto last_ping = Clock::now();
                while (!closed_->load()) {
                    bool heard = false;
                    auto invitation = connection->next_invitation(500ms, &heard);
                    const auto now = Clock::now();
                    if (heard) last_heard = now;
                    if (now - last_heard > kRelaySilence) throw Error("the relay went silent");
                    if (now - last_ping > kRelayPing) {
                        connection->ping();
                        last_ping = now;
                    }
                    if (invitation) take_invitation(*invitation);
                }
            } catch (const Error&) {
                // lost or refused ("already connected" while an old
                // connection of ours times out): try again shortly
            }
            {
                std::unique_lock lock(mutex_);
                relay_connection_.reset();
                changed_.wait_for(lock, kRelayRetry, [&] { return closed_->load(); });
            }
        }
    }

    void take_invitation(const RelayInvitation& invitation) {
        try {
            Socket pipe = join_relay_session(*relay_, invitation, Clock::now() + kRelayIoLimit);
            attempts_.push(std::make_unique<SocketAttempt>(std::move(pipe), id_, closed_, keep_alive_));
        } catch (const Error&) {
            // the dialler gave up, or the relay dropped the session
        }
    }

    SecretBytes key_;
    EndpointId id_;
    std::optional<http::Url> relay_;
    std::chrono::milliseconds keep_alive_;
    Socket listener_;
    std::vector<model::DirectAddress> direct_;
    AttemptQueue attempts_;
    CancelFlag closed_ = std::make_shared<std::atomic<bool>>(false);
    std::mutex mutex_;
    std::condition_variable changed_;
    bool joined_ = false;
    std::shared_ptr<RelayConnection> relay_connection_;
    std::thread listener_thread_;
    std::thread relay_thread_;
};

// strelaysrv takes each side's key of a session once and, when both sides
// join at the same moment, may answer one of them "already connected" and
// drop it; the other side's pipe then dies when the relay gives the session
// up. A dial that meets either asks the relay for a new session: the peer
// holds nothing of the lost one. A refusal or a wrong answer from the peer
// is final.
bool lost_relay_session(const Error& e) {
    if (e.carries(kTimedOut)) return false;
    const std::string& text = e.message();
    return text == "relay answered: already connected" || text == "relay session join failed" ||
           text == "connection lost" || e.marked(kOsError);
}

// The paths of one dial racing each other; the first stream wins and the
// later ones are closed by whoever finds the race decided.
struct DialRace {
    std::mutex mutex;
    std::condition_variable changed;
    std::unique_ptr<PeerStream> winner;
    std::vector<std::string> failures;
    int running = 0;
};

void run_path(const std::shared_ptr<DialRace>& race, std::function<std::unique_ptr<PeerStream>()> path) {
    std::unique_ptr<PeerStream> stream;
    std::string failure;
    try {
        stream = path();
    } catch (const Error& e) {
        failure = e.message();
    }
    std::unique_ptr<PeerStream> loser;
    {
        std::lock_guard lock(race->mutex);
        --race->running;
        if (stream && !race->winner)
            race->winner = std::move(stream);
        else if (stream)
            loser = std::move(stream);
        else
            race->failures.push_back(failure);
        race->changed.notify_all();
    }
    if (loser) loser->close(0, "");
}

std::unique_ptr<PeerStream> NetTransport::connect(const model::EndpointAddress& peer, Clock::time_point deadline) {
    std::vector<model::DirectAddress> direct;
    std::optional<http::Url> relay;
    for (const auto& a : peer.addrs) {
        if (const auto* d = std::get_if<model::DirectAddress>(&a)) direct.push_back(*d);
        if (const auto* r = std::get_if<model::RelayAddress>(&a); r && !relay) relay = http::parse_url(r->url);
    }
    if (direct.empty() && !relay) throw Error("the route address names no path");
    auto race = std::make_shared<DialRace>();
    const EndpointId target = peer.id;
    const CancelFlag cancelled = closed_;
    const auto keep_alive = keep_alive_;
    auto start = [&](std::function<std::unique_ptr<PeerStream>()> path) {
        {
            std::lock_guard lock(race->mutex);
            ++race->running;
        }
        spawn_joined_at_exit("korvale-p2p-dial", [race, path = std::move(path)] { run_path(race, path); });
    };
    if (!direct.empty()) {
        start([direct, target, deadline, cancelled, keep_alive]() -> std::unique_ptr<PeerStream> {
            std::string last;
            for (const auto& d : direct) {
                try {
                    Socket s = connect_tcp(d.text());
                    dial_handshake(s, target, deadline, cancelled);
                    return std::make_unique<FramedStream>(std::move(s), keep_alive);
                } catch (const Error& e) {
                    last = d.text() + ": " + e.message();
                }
            }
            throw Error("direct " + last);
        });
    }
    std::unique_lock lock(race->mutex);
    if (!direct.empty() && relay)
        race->changed.wait_for(lock, kDirectHeadStart, [&] { return race->winner || race->running == 0; });
    if (!race->winner && relay) {
        lock.unlock();
        const SecretBytes key = key_;
        start([relay = *relay, key, target, deadline, cancelled, keep_alive]() -> std::unique_ptr<PeerStream> {
            for (;;) {
                RelayInvitation invitation;
                {
                    RelayConnection connection(relay, key, kRelayIoLimit);
                    try {
                        invitation = connection.connect_to(target);
                    } catch (const Error& e) {
                        if (e.message() == "relay answered: not found") throw Error("the endpoint is not at its relay");
                        throw;
                    }
                }
                // Both sides are invited at once. A dropped dialler asks
                // again at once, but a dropped listener leaves the dialler
                // waiting out the relay's timeout: the listener joins first.
                std::this_thread::sleep_for(kDiallerJoinLag);
                try {
                    Socket pipe = join_relay_session(relay, invitation, deadline);
                    dial_handshake(pipe, target, deadline, cancelled);
                    return std::make_unique<FramedStream>(std::move(pipe), keep_alive);
                } catch (const Error& e) {
                    if (!lost_relay_session(e) || cancelled->load() || Clock::now() + kRelayRetryPause >= deadline)
                        throw;
                }
                std::this_thread::sleep_for(kRelayRetryPause);
            }
        });
        lock.lock();
    }
    race->changed.wait_until(lock, deadline, [&] { return race->winner || race->running == 0; });
    if (race->winner) return std::move(race->winner);
    if (race->running > 0) throw Error("timed out", kTimedOut);
    std::string text;
    for (const auto& f : race->failures) text += (text.empty() ? "" : "; ") + f;
    throw Error(text);
}

}  // namespace

PeerTransportFactory net_transport_factory(std::chrono::milliseconds keep_alive) {
    return
        [keep_alive](const SecretBytes& key, const std::optional<http::Url>& relay) -> std::shared_ptr<PeerTransport> {
            return std::make_shared<NetTransport>(key, relay, keep_alive);
        };
}

}  // namespace korvale::network
