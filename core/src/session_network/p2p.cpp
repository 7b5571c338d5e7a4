/*
 * Runs the peer-to-peer answering side of a logbook: one endpoint per session, a thread that
 * accepts from it, and a "korvale-session" thread for each admitted connection. start_p2p_listener
 * gets the endpoint, publishes p2p_address and starts the accept loop, which passes each
 * connection through the AnsweringSlots to its own thread. The endpoint sits in EndpointSlot under
 * that slot's mutex, while address and errors sit in the guarded connection state; the two locks
 * are taken one after the other, never nested.
 */
#include "session_network/p2p.hpp"

#include <exception>
#include <mutex>
#include <utility>

#include "base/error.hpp"
#include "base/messages.hpp"
#include "base/threads.hpp"
#include "logbooks/routes.hpp"
#include "session_network/answering_slots.hpp"
#include "session_network/lan.hpp"
#include "store/authorize.hpp"
#include "store/meta_keys.hpp"
#include "store/rows.hpp"
#include "sync/answer.hpp"

namespace korvale::session_network {

namespace {

constexpr Message kCannotStartEndpoint{"nie można uruchomić endpointu p2p", "cannot start the p2p endpoint"};
constexpr Message kRelayDidNotAnswer{
    "Nie można połączyć się z przekaźnikiem {} w ciągu 30 s. Sieć może go blokować, np. usługa bezpieczeństwa "
    "operatora komórkowego. Spróbuj innej sieci albo ustaw własny przekaźnik w Ustawieniach → Zaawansowane.",
    "Cannot connect to relay {} within 30 s. The network may be blocking it, e.g. a mobile carrier's security "
    "service. Try another network or set your own relay in Settings → Advanced."};

// Answers with the accepting logbook's own store; unlike a LAN connection, this one is not handed
// over to another logbook by its first frame. `slot` is a reference into the pair the thread's
// function holds, so it outlives the progress callbacks built on it.
void p2p_session_thread(const std::shared_ptr<session::Session>& session,
                        std::unique_ptr<network::P2pSession> connection, AnsweringSlots::Permit& slot) {
    std::optional<std::string> failure;
    try {
        store::Store store = session::open_joined_store(*session);
        sync::respond_session(store, std::move(connection), answering_pairing(*session, true), caller_progress(slot));
    } catch (const Error& e) {
        failure = e.full_text();
    } catch (const std::exception& e) {
        failure = std::string(e.what());
    }
    record_session_outcome(*session, failure);
}

}  // namespace

// Counts from the next endpoint start: logbook_endpoint hands back a running endpoint without
// looking at the setup.
void set_p2p_setup(session::Session& session, P2pSetup setup) {
    EndpointSlot& slot = session.slot<EndpointSlot>();
    std::lock_guard lock(slot.mutex);
    slot.setup = std::move(setup);
}

// Returns the running endpoint or starts one. The mutex is held through the whole start, so of two
// simultaneous callers the second waits and gets the first one's endpoint.
std::shared_ptr<network::P2pEndpoint> logbook_endpoint(session::Session& session) {
    EndpointSlot& slot = session.slot<EndpointSlot>();
    std::lock_guard lock(slot.mutex);
    // Asked again under the lock: an endpoint started after the closing
    // session emptied its slot would never be closed.
    if (session.closed()) throw Error(tr(kCannotStartEndpoint), Error("the logbook is closing"));
    if (slot.endpoint) return slot.endpoint;
    std::optional<std::string> relay;
    std::string secret;
    {
        store::Store store = session::open_joined_store(session);
        relay = store::load_meta<std::string>(store.connection, store::meta_key::relay);
        secret = store::check_secure_storage(store).secrets.transport_secret.text();
    }
    // Overwrites the transport secret on return and on a throw alike. Being declared after
    // `secret`, it is destroyed first, while the string still exists.
    struct Wipe {
        std::string& text;
        ~Wipe() { secure_zero(text.data(), text.size()); }
    } wipe{secret};
    try {
        // The slot is assigned only on success, so after a failed start it stays empty and the
        // next call tries again.
        slot.endpoint = network::start_p2p_endpoint(secret, relay, slot.setup.transport, slot.setup.timings);
    } catch (const Error& e) {
        if (e.carries(network::kNoRelayAnswered)) throw Error(format(kRelayDidNotAnswer, relay.value_or("")), e);
        throw Error(tr(kCannotStartEndpoint), e);
    }
    return slot.endpoint;
}

void start_p2p_listener(const std::shared_ptr<session::Session>& session) {
    {
        // Checked here as well because logbook_endpoint reads the keys only when it has to start
        // an endpoint, not when one already runs.
        store::Store store = session::open_joined_store(*session);
        store::check_secure_storage(store);
    }
    // Fetched before the connection state is locked, so a slow start does not hold up other users
    // of that state.
    std::shared_ptr<network::P2pEndpoint> endpoint = logbook_endpoint(*session);
    std::exception_ptr failure;
    try {
        session->connection_state().with([&](session::ConnectionState& s) {
            if (s.p2p_address) return;
            try {
                const std::string address = endpoint->route_address();
                try {
                    store::Store store = session::open_joined_store(*session);
                    logbooks::write_route(store, address);
                } catch (const Error&) {
                    // the route record follows at the next start
                }
                // The loop gets only a weak reference, so waiting for callers does not keep the
                // session alive.
                std::weak_ptr<session::Session> weak = session;
                auto closing = session->shutdown_flag();
                spawn_joined_at_exit("korvale-p2p-accept",
                                     [weak, closing, endpoint] { p2p_accept_loop(weak, closing, endpoint); });
                // Set after the spawn, so a thread that cannot start leaves no address behind. A
                // loop that ends at once still clears it afterwards, since its reset waits for
                // this guarded section.
                s.p2p_address = address;
                s.network_error.reset();
            } catch (...) {
                // Carried out of the guarded section by hand: an exception escaping it would
                // poison the state.
                failure = std::current_exception();
            }
        });
    } catch (const Error&) {
        throw Error(std::string(kListenerUnavailable));
    }
    if (failure) std::rethrow_exception(failure);
}

void EndpointSlot::close(session::Session& session) { close_session_endpoint(session); }

void close_session_endpoint(session::Session& session) {
    std::shared_ptr<network::P2pEndpoint> endpoint;
    {
        EndpointSlot& slot = session.slot<EndpointSlot>();
        std::lock_guard lock(slot.mutex);
        // Emptied under the lock but closed outside it, so the wait does not block the slot's
        // mutex. A second call finds nothing to close and only clears the address.
        endpoint.swap(slot.endpoint);
    }
    if (endpoint) network::close_and_wait_p2p_endpoint(*endpoint);
    try {
        session.connection_state().with([](session::ConnectionState& s) { s.p2p_address.reset(); });
    } catch (const Error&) {
    }
}

void spawn_relay_session_thread(const std::shared_ptr<session::Session>& session,
                                std::unique_ptr<network::P2pSession> connection) {
    auto slot = session->slot<AnsweringSlots>().take_caller(connection->cutter());
    if (!slot) return;  // dropped: its connection closes
    auto held = std::make_shared<std::pair<std::unique_ptr<network::P2pSession>, AnsweringSlots::Permit>>(
        std::move(connection), std::move(*slot));
    try {
        spawn_joined_at_exit("korvale-session",
                             [session, held] { p2p_session_thread(session, std::move(held->first), held->second); });
    } catch (const std::exception&) {
        // Drops the connection and its permit before the error is recorded.
        held.reset();
        try {
            session->connection_state().with(
                [](session::ConnectionState& s) { s.network_error = tr(kCannotHandleConnection); });
        } catch (const Error&) {
        }
    }
}

void p2p_accept_loop(const std::weak_ptr<session::Session>& weak, const std::shared_ptr<std::atomic<bool>>& closing,
                     const std::shared_ptr<network::P2pEndpoint>& endpoint) {
    while (!closing->load()) {
        std::unique_ptr<network::P2pSession> next;
        try {
            next = network::next_p2p_session(*endpoint);
        } catch (const Error&) {
            break;
        }
        // This strong reference lasts for one round only. When the session is already gone there
        // is no state left to update, hence the plain return.
        auto session = weak.lock();
        if (!session) return;
        spawn_relay_session_thread(session, std::move(next));
    }
    // Reached through the closing flag or a failed accept. While p2p_address stayed set,
    // start_p2p_listener would return without starting a loop.
    if (auto session = weak.lock()) {
        try {
            session->connection_state().with([](session::ConnectionState& s) { s.p2p_address.reset(); });
        } catch (const Error&) {
        }
        session->notify_changed();
    }
}

}  // namespace korvale::session_network
