/*
 * Runs both sides of pairing. The admitting side opens a window with a code in the connection
 * state, and later takes the waiting device's reply out of that state to answer it. The joining
 * side either starts a background thread that asks by code, or carries out the ticket exchange
 * within the call. Both ways of joining share pairing_connector for dialling and
 * own_pairing_address for the address the peer can use to reach back. Listeners are started before
 * the state is examined or an own address is worked out, because both depend on the addresses
 * found there.
 */
#include "handlers/sync/pairing/pairing.hpp"

#include "session_network/discovery.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <exception>
#include <memory>

#include "base/error.hpp"
#include "base/messages.hpp"
#include "base/text.hpp"
#include "base/threads.hpp"
#include "handlers/messages.hpp"
#include "network/relay_url.hpp"
#include "network/tcp.hpp"
#include "pairing/code.hpp"
#include "pairing/join.hpp"
#include "pairing/messages.hpp"
#include "pairing/ticket.hpp"
#include "pairing/window.hpp"
#include "session_network/discovery.hpp"
#include "session_network/lan.hpp"
#include "session_network/p2p.hpp"
#include "store/authorize.hpp"
#include "sync/peers.hpp"

namespace korvale::handlers {

namespace {

constexpr std::int64_t kNanos = 1'000'000'000;

constexpr Message kOnlyAuthority{"tylko urządzenie z kluczem kolekcji może wpuszczać kolejne",
                                 "only the device holding the collection key can admit others"};
constexpr Message kAnswerFirst{"najpierw odpowiedz na prośbę urządzenia", "answer the device's request first"};
constexpr Message kConnectionsFirst{"najpierw włącz połączenia, żeby drugie urządzenie mogło się zgłosić",
                                    "turn on connections first so the other device can come forward"};
constexpr Message kNoneWaiting{"nie ma urządzenia czekającego na odpowiedź",
                               "there is no device waiting for an answer"};
constexpr Message kStoppedWaiting{"drugie urządzenie przestało czekać", "the other device stopped waiting"};
constexpr Message kInProgress{"parowanie jest już w toku", "pairing is already in progress"};
constexpr Message kNotAnInvitation{"To nie jest poprawne zaproszenie korvalea. Skopiuj je jeszcze raz w całości.",
                                   "This is not a valid korvale invitation. Copy it again in full."};

// The local address a datagram toward `peer` would leave from: the
// routing table's choice, nothing is sent.
std::optional<std::string> local_address_toward(std::string_view peer, std::uint16_t port) {
    // The last colon separates the port, so the colons inside an IPv6 host do no harm:
    // "[fe80::1]:4000" splits into "[fe80::1]" and 4000. The brackets are then removed, because
    // inet_pton does not accept them.
    const auto colon = peer.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    std::string host(peer.substr(0, colon));
    const bool v6 = host.size() > 2 && host.front() == '[' && host.back() == ']';
    if (v6) host = host.substr(1, host.size() - 2);
    // Text that is no number, or one too large for an int, becomes -1 and falls to the same range
    // check as 70000 does.
    const int peer_port = [&] {
        try {
            return std::stoi(std::string(peer.substr(colon + 1)));
        } catch (const std::exception&) {
            return -1;
        }
    }();
    if (peer_port < 0 || peer_port > 65535) return std::nullopt;
    // Zeroed storage large enough for either family, so the fields not set below, such as the IPv6
    // scope, are 0.
    sockaddr_storage to{};
    socklen_t to_size = 0;
    if (!v6) {
        auto* in = reinterpret_cast<sockaddr_in*>(&to);
        in->sin_family = AF_INET;
        in->sin_port = htons(static_cast<std::uint16_t>(peer_port));
        if (inet_pton(AF_INET, host.c_str(), &in->sin_addr) != 1) return std::nullopt;
        if ((ntohl(in->sin_addr.s_addr) >> 28) == 0xe) return std::nullopt;  // multicast
        to_size = sizeof(sockaddr_in);
    } else {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&to);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(static_cast<std::uint16_t>(peer_port));
        if (inet_pton(AF_INET6, host.c_str(), &in6->sin6_addr) != 1) return std::nullopt;
        // IPv6 multicast is every address whose first byte is 0xff.
        if (in6->sin6_addr.s6_addr[0] == 0xff) return std::nullopt;
        to_size = sizeof(sockaddr_in6);
    }
    network::Socket probe(::socket(to.ss_family, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    // Connecting a datagram socket makes the kernel settle on a source address, which getsockname
    // reads below. With no route to the peer the connect fails and there is no address to give.
    if (!probe || ::connect(probe.fd(), reinterpret_cast<sockaddr*>(&to), to_size) != 0) return std::nullopt;
    sockaddr_storage from{};
    socklen_t from_size = sizeof(from);
    if (::getsockname(probe.fd(), reinterpret_cast<sockaddr*>(&from), &from_size) != 0) return std::nullopt;
    char text[INET6_ADDRSTRLEN] = {};
    if (from.ss_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&from)->sin_addr, text, sizeof(text));
        return std::string(text) + ":" + std::to_string(port);
    }
    inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&from)->sin6_addr, text, sizeof(text));
    return "[" + std::string(text) + "]:" + std::to_string(port);
}

// The port after the last colon, or none when it is missing, not a number or outside 1 to 65535.
// Zero is refused here because no peer could dial it.
std::optional<std::uint16_t> port_of(const std::string& socket_address) {
    const auto colon = socket_address.rfind(':');
    if (colon == std::string::npos) return std::nullopt;
    try {
        const int port = std::stoi(socket_address.substr(colon + 1));
        if (port > 0 && port <= 65535) return static_cast<std::uint16_t>(port);
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// The connector for a peer's address: the peer-to-peer endpoint for a
// route address (its Internet route started, so the host can reach this
// device back), else direct TCP with the pairing dial's deadline.
sync::ConnectFn pairing_connector(session::Session& session, const std::string& address) {
    if (model::is_route_address(address)) {
        session_network::start_p2p_listener(session.shared());
        std::shared_ptr<network::P2pEndpoint> endpoint = session_network::logbook_endpoint(session);
        // The lambda owns a share of the endpoint and a copy of the address, as it may run on the
        // pairing thread after the request has returned.
        return [endpoint, address] { return network::p2p_dial_from_thread(*endpoint, address); };
    }
    return [address] { return network::dial_tcp_pairing(address); };
}

}  // namespace

void open_pairing(session::Session& session) {
    {
        store::Store store = session::open_joined_store(session);
        // A device without the authority is refused before any listener starts, and the braces
        // close the store before the network work begins.
        if (!store::load_identity(store.connection).has_authority) throw Error(tr(kOnlyAuthority));
    }
    session_network::start_lan_listener(session.shared(), session_network::lan_port());
    session_network::start_discovery(session.shared(), true);
    const MonotonicClock& clock = session.monotonic_clock();
    // Drawn before the state is entered, so that a failure here cannot happen inside the guarded
    // section.
    std::string code = pairing::draw_pairing_code();
    // A refusal thrown inside the guarded section would poison it.
    const Message* refusal = session.connection_state().with([&](session::ConnectionState& s) -> const Message* {
        // A device already waiting has to be answered first; otherwise the window and its code
        // would be replaced while its request is still open.
        if (s.pending_pairing) return &kAnswerFirst;
        if (!s.lan_address && !s.p2p_address) return &kConnectionsFirst;
        // The deadline is in nanoseconds of the monotonic clock, so setting the wall clock does
        // not move it. A window of 600 s adds 600,000,000,000, which needs the 64-bit type.
        s.pairing_deadline_ns = clock.now_ns() + pairing::kWindowSeconds * kNanos;
        // The old code is wiped before the new one is assigned over it, and the failure count
        // restarts because it belongs to one code.
        pairing::wipe_code(s.pairing_code);
        s.pairing_code = code;
        s.failed_pairing_attempts = 0;
        return nullptr;
    });
    // The state received its own copy, so the local one is erased whether the window opened or was
    // refused; the throw has to come after this.
    secure_zero(code.data(), code.size());
    if (refusal) throw Error(tr(*refusal));
}

void close_pairing(session::Session& session) {
    std::shared_ptr<pairing::PairingReply> reply;
    session.connection_state().with([&](session::ConnectionState& s) {
        s.pairing_deadline_ns.reset();
        pairing::wipe_code(s.pairing_code);
        // Taking the reply out under the lock gives it a single owner: close_pairing and
        // answer_pairing cannot both answer the same device. It is sent after the lock is
        // released.
        reply = std::move(s.pairing_reply);
        s.pairing_reply.reset();
    });
    if (reply) reply->send(false);  // one that stopped waiting needs no answer
}

void answer_pairing(session::Session& session, bool accept) {
    std::shared_ptr<pairing::PairingReply> reply;
    session.connection_state().with([&](session::ConnectionState& s) {
        reply = std::move(s.pairing_reply);
        s.pairing_reply.reset();
    });
    // A second answer, or one given after close_pairing, finds the reply already taken and ends
    // here.
    if (!reply) throw Error(tr(kNoneWaiting));
    if (!reply->send(accept)) throw Error(tr(kStoppedWaiting));
}

// An unreadable state, a LAN address without a usable port and a peer address that cannot be
// resolved to a route all give none instead of an error, so callers must be ready to go on without
// an own address.
std::optional<std::string> own_pairing_address(session::Session& session, std::string_view peer_address) {
    std::optional<std::string> p2p, lan;
    try {
        session.connection_state().with([&](session::ConnectionState& s) {
            p2p = s.p2p_address;
            lan = s.lan_address;
        });
    } catch (const Error&) {
        return std::nullopt;
    }
    if (p2p) return p2p;
    if (!lan) return std::nullopt;
    const auto port = port_of(*lan);
    if (!port) return std::nullopt;
    return local_address_toward(peer_address, *port);
}

void request_code_pairing(session::Session& session, std::string_view address, std::string_view code) {
    {
        store::Store store = session::open_joined_store(session);
        // Joining by code is for a device that has no logbook context yet. This and the format
        // checks come first, so a refused request starts no listener or thread.
        if (store::has_context(store.connection)) throw Error(tr(pairing::messages::kAlreadyInLog));
    }
    if (!pairing::is_pairing_code(code)) throw Error(tr(pairing::messages::kCodeDigits));
    const std::string trimmed(text::trim(address));
    sync::check_peer_address(trimmed);
    // The bare "p2p:" prefix is tested as well, so a damaged route address is reported as a bad
    // invitation and not dialled as a host and port.
    if (model::is_route_address(trimmed) || trimmed.starts_with("p2p:")) {
        try {
            model::parse_route_address(trimmed);
        } catch (const Error&) {
            throw Error(tr(kNotAnInvitation));
        }
    }
    sync::ConnectFn connect = pairing_connector(session, trimmed);
    // This must precede own_pairing_address, which reads the listener's address from the state.
    // Unlike open_pairing, it passes 0 and not the LAN port.
    session_network::start_lan_listener(session.shared(), 0);
    std::optional<std::string> own = own_pairing_address(session, trimmed);

    // Testing and setting `asking` in one guarded step lets only one of two simultaneous requests
    // start. The previous failure is cleared at the same time, so it is not shown beside the new
    // attempt.
    const bool started = session.connection_state().with([&](session::ConnectionState& s) {
        if (s.asking) return false;
        s.asking = pairing::PairingAsking::connecting;
        s.pairing_failure.reset();
        return true;
    });
    if (!started) throw Error(tr(kInProgress));
    pairing::JoinerJob job;
    auto shared = session.shared();
    // The job holds the shared session and opens a store of its own when it needs one; nothing in
    // it refers to this call's locals.
    job.open_store = [shared] { return session::open_joined_store(*shared); };
    job.address = trimmed;
    // The code is copied because the view belongs to the caller, whose text may be gone before the
    // thread runs.
    job.code = SecretBytes(as_bytes(code));
    job.own_address = std::move(own);
    job.session = shared;
    job.connect = std::move(connect);
    try {
        // Holding the job through a shared pointer keeps the lambda copyable whatever the job
        // contains; the thread moves the job out once.
        spawn_joined_at_exit("korvale-pairing", [job = std::make_shared<pairing::JoinerJob>(std::move(job))]() mutable {
            pairing::pairing_joiner_thread(std::move(*job));
        });
    } catch (const std::exception& e) {
        // Nothing else would ever move the state back.
        try {
            // A failure to reset is swallowed, so the caller learns why the thread did not start.
            session.connection_state().with([](session::ConnectionState& s) { s.asking.reset(); });
        } catch (const Error&) {
        }
        throw Error(e.what());
    }
}

void join_with_ticket(session::Session& session, std::string_view ticket_text, std::string_view fingerprint) {
    const pairing::Ticket ticket = pairing::read_ticket(ticket_text);
    // The lock is tried, not waited for: a busy connection refuses at once. It is held to the end
    // of the function and so covers dialling and the whole exchange. The ticket is read before it,
    // so malformed text is reported even when the connection is busy.
    std::unique_lock<std::mutex> held = session.try_connection_lock();
    if (!held.owns_lock()) throw Error(messages::connection_busy());
    sync::ConnectFn connect = pairing_connector(session, ticket.address);
    store::Store store = session::open_joined_store(session);
    const std::optional<std::string> own = own_pairing_address(session, ticket.address);
    pairing::check_pairing_response(store, ticket, text::trim(fingerprint), connect, own);
}

}  // namespace korvale::handlers
