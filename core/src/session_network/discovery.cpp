/*
 * Starts and stops the thread that announces a logbook on the network and receives announcements,
 * and gives that thread its view of the session. start_discovery checks the store, binds the
 * socket, publishes a fresh status and then spawns the loop, which calls back through SessionHost.
 * The host locks its weak session pointer for each call, so once the session is gone its calls
 * report nothing. The running flag tells the loop to go on or end; the ended flag says that it has
 * returned. stop_discovery takes the thread out of its slot before waiting for it.
 */
#include "session_network/discovery.hpp"

#include <cstdlib>
#include <exception>
#include <thread>
#include <utility>

#include "base/error.hpp"
#include "base/messages.hpp"
#include "base/threads.hpp"
#include "discovery/announcement.hpp"
#include "discovery/loop.hpp"
#include "session_network/lan.hpp"
#include "store/authorize.hpp"

namespace korvale::session_network {

namespace {

constexpr Message kNotJoined{"wykrywanie działa dopiero po utworzeniu lub dołączeniu do logu",
                             "discovery works only after creating or joining a log"};
constexpr Message kCannotListen{"nie można nasłuchiwać ogłoszeń na {}; port jest zajęty lub blokowany",
                                "cannot listen for announcements on {}; the port is in use or blocked"};
constexpr Message kCannotStart{"nie można uruchomić wykrywania", "cannot start discovery"};

// Changes the connection state unless it is poisoned; whether f changed it.
template <class F>
bool update_state(session::Session& session, F&& f) {
    try {
        return session.connection_state().with(std::forward<F>(f));
    } catch (const Error&) {
        return false;
    }
}

void clear_status(session::Session& session) {
    update_state(session, [](session::ConnectionState& s) {
        s.discovery.reset();
        return true;
    });
}

// Hiding removes only this message's own text; a different error in network_error stays. The
// result says whether anything changed: starting with no error, showing the same message twice
// gives true, then false, so a caller can notify only on a change.
bool show_message(session::Session& session, const Message& message, bool shown) {
    const std::string text = tr(message);
    return update_state(session, [&](session::ConnectionState& s) {
        const auto before = s.network_error;
        if (shown)
            s.network_error = text;
        else if (s.network_error == text)
            s.network_error.reset();
        return before != s.network_error;
    });
}

// The worker's view of its session. It holds the session weakly, so a
// running worker never keeps a closed logbook alive.
class SessionHost final : public discovery::DiscoveryHost {
public:
    // The clock is held by plain pointer and must outlive the worker.
    SessionHost(std::weak_ptr<session::Session> session, const MonotonicClock* monotonic)
        : session_(std::move(session)), monotonic_(monotonic) {}

    // Gives a port only while the pairing window is open and free. A deadline equal to now already
    // counts as past, four failed attempts still pass but a fifth does not, and a pending pairing
    // or a missing address also gives nothing. So does an address with port 0. The deadline must
    // be counted on the same time base as monotonic_.
    std::optional<std::uint16_t> advertised_port() override {
        // Owns the session for this call. If the other owners let go meanwhile, its destructor
        // runs on the worker's thread, the case stop_discovery handles apart.
        auto s = session_.lock();
        if (!s) return std::nullopt;
        const std::int64_t now = monotonic_->now_ns();
        try {
            return s->connection_state().with([&](const session::ConnectionState& c) -> std::optional<std::uint16_t> {
                if (!c.pairing_deadline_ns || now >= *c.pairing_deadline_ns) return std::nullopt;
                if (c.failed_pairing_attempts > 4 || c.pending_pairing || !c.lan_address) return std::nullopt;
                const auto address = discovery::SocketAddress::parse(*c.lan_address);
                if (!address || address->port() == 0) return std::nullopt;
                return address->port();
            });
        } catch (const Error&) {
            return std::nullopt;
        }
    }

    std::optional<std::string> lan_address() override {
        auto s = session_.lock();
        if (!s) return std::nullopt;
        try {
            return s->connection_state().with([](const session::ConnectionState& c) { return c.lan_address; });
        } catch (const Error&) {
            return std::nullopt;
        }
    }

    // Updates a status but never creates one, so a call that comes after the status was dropped
    // does not bring it back. An unchanged address gives false.
    bool set_announced(const std::optional<std::string>& address) override {
        auto s = session_.lock();
        return s && update_state(*s, [&](session::ConnectionState& c) {
                   if (!c.discovery || c.discovery->announced == address) return false;
                   c.discovery->announced = address;
                   return true;
               });
    }

    bool set_last_seen(std::int64_t seconds) override {
        auto s = session_.lock();
        return s && update_state(*s, [&](session::ConnectionState& c) {
                   if (!c.discovery || c.discovery->last_seen == seconds) return false;
                   c.discovery->last_seen = seconds;
                   return true;
               });
    }

    bool show_network_message(const Message& message, bool shown) override {
        auto s = session_.lock();
        return s && show_message(*s, message, shown);
    }

    void report_pairing_advertisement(bool failed) override {
        if (auto s = session_.lock()) session_network::report_pairing_advertisement(*s, failed);
    }

    // With a null message the status goes but an earlier network error stays.
    void drop_status(const Message* message) override {
        auto s = session_.lock();
        if (!s) return;
        const std::optional<std::string> text = message ? std::optional(tr(*message)) : std::nullopt;
        update_state(*s, [&](session::ConnectionState& c) {
            c.discovery.reset();
            if (text) c.network_error = text;
            return true;
        });
    }

    void notify_changed() override {
        if (auto s = session_.lock()) s->notify_changed();
    }

    // Builds announcements for the other open logbooks, all with the caller's address and
    // lifetime. Each logbook's own store is opened and its own device grant checked before
    // encoding; an Error there skips that logbook alone.
    std::vector<std::string> announce_others(std::string_view address, std::int64_t lifetime) override {
        std::vector<std::string> out;
        auto s = session_.lock();
        const auto others = s ? s->others() : nullptr;
        if (!others) return out;
        for (const auto& other : others->sessions()) {
            auto concrete = std::dynamic_pointer_cast<session::Session>(other);
            if (!concrete) continue;
            try {
                std::optional<store::Store> store = open_store_for_session(*concrete);
                if (!store) continue;
                const store::SignedGrant own = store::own_device_grant(*store);
                store::check_device_grant(*store, own, own.body.device.transport_key);
                out.push_back(discovery::encode_announcement(*store, address, lifetime));
            } catch (const Error&) {
                // that logbook stays unannounced this round
            }
        }
        return out;
    }

    // True means that another open logbook has this collection, not that it accepted the datagram:
    // an Error while opening its store or receiving the announcement still gives true.
    bool hand_over(const Uuid& collection, ByteView datagram) override {
        auto s = session_.lock();
        const auto others = s ? s->others() : nullptr;
        auto owner =
            others ? std::dynamic_pointer_cast<session::Session>(others->find_by_collection(collection)) : nullptr;
        if (!owner) return false;
        try {
            if (std::optional<store::Store> store = open_store_for_session(*owner))
                discovery::receive_announcement(*store, datagram);
        } catch (const Error&) {
            // dropped there as it would be here
        }
        return true;
    }

private:
    std::weak_ptr<session::Session> session_;
    const MonotonicClock* monotonic_;
};

}  // namespace

// An unset or empty variable keeps the default. The values are taken as text here and parsed when
// discovery starts, so a malformed bind address fails there.
discovery::DiscoveryConfig discovery_config_of_environment() {
    discovery::DiscoveryConfig config = discovery::discovery_defaults();
    if (const char* bind = std::getenv("KORVALE_DISCOVERY_BIND"); bind && *bind) config.bind = bind;
    if (const char* target = std::getenv("KORVALE_DISCOVERY_TARGET"); target && *target) config.target = target;
    return config;
}

discovery::SocketAddress discovery_target(session::Session& session) {
    return discovery::parse_discovery_target(session.slot<DiscoveryWorker>().setup().config.target);
}

// The store is opened and checked before the worker slot is locked, so a logbook that has not
// joined fails without touching a worker already there. If one is still running, it keeps its old
// setup and the store just opened is dropped.
void start_discovery(const std::shared_ptr<session::Session>& session, bool enabled) {
    if (!enabled) {
        stop_discovery(*session);
        clear_status(*session);
        return;
    }
    store::Store store = session::open_joined_store(*session);
    store::check_secure_storage(store);
    try {
        store::load_context(store.connection);
    } catch (const Error& e) {
        throw Error(tr(kNotJoined), Error("device has not joined a collection", e));
    }
    const DiscoverySetup setup = session->slot<DiscoveryWorker>().setup();
    const discovery::SocketAddress target = discovery_target(*session);

    // A failure inside a guarded section would poison it: each is caught
    // there and thrown again once the lock is released.
    std::exception_ptr failure;
    try {
        session->slot<DiscoveryWorker>().worker.with([&](std::optional<DiscoverySlot>& slot) {
            try {
                if (slot && !slot->ended->load()) return;  // one worker
                // A worker whose loop has returned leaves its thread in the slot. It must be
                // joined before the reset, since destroying a joinable std::thread ends the
                // process.
                if (slot) {
                    if (slot->thread.joinable()) slot->thread.join();
                    slot.reset();
                }
                network::Socket socket;
                try {
                    const auto bind = discovery::SocketAddress::parse(setup.config.bind);
                    if (!bind) throw Error("invalid socket address syntax");
                    socket = discovery::bind_udp(*bind, discovery::kDiscoveryReceiveTimeout);
                } catch (const Error& e) {
                    throw Error(format(kCannotListen, setup.config.bind), e);
                }
                // Taken from the bound socket, so a configured port 0 shows as the port the system
                // chose.
                const std::string endpoint = discovery::local_address(socket).to_string();
                try {
                    // Published before the thread starts, because set_announced and set_last_seen
                    // write only into a status that exists.
                    session->connection_state().with([&](session::ConnectionState& s) {
                        s.discovery = session::DiscoveryStatus{endpoint, std::nullopt, std::nullopt};
                    });
                } catch (const Error&) {
                    throw Error("listener unavailable");
                }
                const auto interval = discovery::send_interval(setup.config.interval);
                auto ended = std::make_shared<std::atomic<bool>>(false);
                // The store and socket move into the worker, which then owns them. The session
                // goes in weakly, and the flags are shared, so the loop can read them without the
                // session.
                auto worker = std::make_shared<discovery::DiscoveryWorker>(discovery::DiscoveryWorker{
                    interval, target, std::move(store), std::move(socket),
                    std::make_shared<SessionHost>(session, setup.monotonic), session->slot<DiscoveryWorker>().running,
                    session->shutdown_flag(), discovery::announcement_lifetime(interval), setup.responder, setup.clock,
                    setup.monotonic});
                // Raised before the spawn: a new thread that still found the flag down could end
                // at once.
                session->slot<DiscoveryWorker>().running->store(true);
                try {
                    std::thread thread = spawn_named("korvale-discovery", [worker, ended] {
                        discovery::discovery_loop(std::move(*worker));
                        ended->store(true);
                    });
                    slot = DiscoverySlot{std::move(thread), ended};
                } catch (const std::exception& e) {
                    // Undoes the flag and the status set above, so nothing shows discovery as
                    // running when no thread was made.
                    session->slot<DiscoveryWorker>().running->store(false);
                    clear_status(*session);
                    throw Error(tr(kCannotStart), Error(e.what()));
                }
            } catch (...) {
                failure = std::current_exception();
            }
        });
    } catch (const Error&) {
        // The section above catches every exception itself, so what arrives here comes from the
        // guard, as when the slot is poisoned.
        throw Error("discovery unavailable");
    }
    if (failure) std::rethrow_exception(failure);
}

// The environment is read once, when the slot is made; a later set_setup replaces the whole setup.
DiscoveryWorker::DiscoveryWorker() { setup_.config = discovery_config_of_environment(); }

DiscoverySetup DiscoveryWorker::setup() const {
    std::lock_guard lock(setup_mutex_);
    return setup_;
}

void DiscoveryWorker::set_setup(DiscoverySetup setup) {
    std::lock_guard lock(setup_mutex_);
    setup_ = std::move(setup);
}

void DiscoveryWorker::stop(session::Session& session) {
    try {
        stop_discovery(session);
    } catch (const Error&) {
        // a poisoned discovery slot: its worker still sees the closed flag
    }
}

// The thread is swapped out under the guard and joined after it, so nobody waits for the slot
// while the loop winds down. The swap also empties the slot, so a second stop finds nothing to
// join. If the guard throws, the running flag is already down.
void stop_discovery(session::Session& session) {
    session.slot<DiscoveryWorker>().running->store(false);
    std::optional<DiscoverySlot> running;
    session.slot<DiscoveryWorker>().worker.with([&](std::optional<DiscoverySlot>& slot) { running.swap(slot); });
    if (running && running->thread.joinable()) {
        // The worker's own last reference to its session may be what
        // closes it; a thread cannot wait for itself.
        if (running->thread.get_id() == std::this_thread::get_id())
            join_at_exit(std::move(running->thread));
        else
            running->thread.join();
    }
    clear_status(session);
}

// Notifies after the guard is released, and only when the message appeared or went away.
void report_pairing_advertisement(session::Session& session, bool failed) {
    if (show_message(session, discovery::kCannotAdvertise, failed)) session.notify_changed();
}

// The answer depends on the discovery target as well as the address, so an Error from parsing the
// target also gives nothing.
std::optional<std::string> lan_pairing_address(session::Session& session, std::string_view lan_address) {
    try {
        return discovery::reachable_lan_address(lan_address, discovery_target(session));
    } catch (const Error&) {
        return std::nullopt;
    }
}

}  // namespace korvale::session_network
