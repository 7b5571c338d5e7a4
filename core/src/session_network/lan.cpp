#include "session_network/lan.hpp"

#include <fmt/format.h>

#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <exception>
#include <thread>
#include <utility>

#include "base/error.hpp"
#include "base/messages.hpp"
#include "base/numbers.hpp"
#include "base/threads.hpp"
#include "json/json.hpp"
#include "logbooks/registry.hpp"
#include "network/frames.hpp"
#include "session_network/answering_slots.hpp"
#include "store/authorize.hpp"
#include "store/meta_keys.hpp"
#include "store/rows.hpp"
#include "sync/answer.hpp"

namespace korvale::session_network {

namespace {

constexpr Message kLanOff{"sieć lokalna jest w tym dzienniku wyłączona", "the local network is off in this logbook"};
constexpr Message kCannotTurnOnLan{"nie można włączyć LAN; port jest zajęty lub blokowany",
                                   "cannot turn on LAN; the port is in use or blocked"};
constexpr Message kListeningInterrupted{"Nasłuch LAN został przerwany; włącz go ponownie.",
                                        "LAN listening was interrupted; turn it on again."};

// An idle listener looks for callers ten times a second.
constexpr std::chrono::milliseconds kAcceptPoll{100};

// The switches of the stored sync preferences that decide whether the local
// network answers; the setting's other members belong to its request.
struct LanSwitches {
    bool enabled = true;
    bool lan = true;
    std::uint8_t version = 0;
};
constexpr auto json_record(json::type_t<LanSwitches>) {
    return json::record<LanSwitches>("SyncPreferences", json::defaulted("enabled", &LanSwitches::enabled),
                                     json::defaulted("lan", &LanSwitches::lan),
                                     json::defaulted("version", &LanSwitches::version))
        .skipping_unknown();
}

// What a failed session leaves behind: the whole chain of its reasons.
template <class F>
std::optional<std::string> failure_of(F&& body) {
    try {
        body();
        return std::nullopt;
    } catch (const Error& e) {
        return e.full_text();
    } catch (const std::exception& e) {
        return std::string(e.what());
    }
}

void set_network_error(session::Session& session, const Message& message, bool drop_address) {
    try {
        session.connection_state().with([&](session::ConnectionState& s) {
            if (drop_address) s.lan_address.reset();
            s.network_error = tr(message);
        });
    } catch (const Error&) {
        // a poisoned state skips the update
    }
}

void lan_listener_thread(const std::weak_ptr<session::Session>& weak, const network::Socket& listener,
                         const std::shared_ptr<std::atomic<bool>>& shutdown,
                         const std::shared_ptr<std::atomic<bool>>& stop) {
    while (!shutdown->load() && !stop->load()) {
        std::optional<network::Socket> accepted;
        try {
            accepted = network::accept_pending(listener);
        } catch (const Error&) {
            if (auto session = weak.lock()) {
                set_network_error(*session, kListeningInterrupted, true);
                session->notify_changed();
            }
            return;
        }
        if (!accepted) {
            std::this_thread::sleep_for(kAcceptPoll);
            continue;
        }
        auto session = weak.lock();
        if (!session) return;
        spawn_lan_session_thread(session, std::move(*accepted));
    }
}

// Whether a whole first frame waits unread in the socket: a caller that
// sent one is not stalling, though its thread may not have come to it yet.
bool whole_frame_waiting(int fd) {
    std::uint8_t head[4];
    if (::recv(fd, head, sizeof head, MSG_PEEK | MSG_DONTWAIT) != sizeof head) return false;
    int waiting = 0;
    if (::ioctl(fd, FIONREAD, &waiting) != 0 || waiting < 0) return false;
    return static_cast<std::size_t>(waiting) >= sizeof head + network::get_be32(head);
}

}  // namespace

std::optional<store::Store> open_store_for_session(session::Session& session) {
    try {
        store::Store s = session::open_joined_store(session);
        store::require_context(s);
        const auto switches = store::load_meta<LanSwitches>(s.connection, store::meta_key::sync_preferences);
        if (switches && (!switches->enabled || (switches->version != 0 && !switches->lan))) return std::nullopt;
        return s;
    } catch (const Error&) {
        return std::nullopt;
    }
}

void record_session_outcome(session::Session& session, const std::optional<std::string>& failure) {
    if (failure) {
        try {
            session.connection_state().with([&](session::ConnectionState& s) { s.connection_diagnostic = *failure; });
        } catch (const Error&) {
            // a poisoned state loses this one outcome
        }
    }
    session.notify_changed();
}

sync::CallerProgress caller_progress(AnsweringSlots::Permit& slot) {
    return {[&slot] { slot.advance(AnsweringSlots::Stage::handshake_done); }, [&slot] { return slot.place(); }};
}

void serve_lan_session(session::Session& owner, network::PrefixedTcpSession connection,
                       const sync::CallerProgress& progress) {
    const auto failure = failure_of([&] {
        std::optional<store::Store> store = open_store_for_session(owner);
        if (!store) throw Error(tr(kLanOff));  // the connection closes unanswered
        sync::respond_session(*store, std::make_unique<network::PrefixedTcpSession>(std::move(connection)),
                              answering_pairing(owner, false), progress);
    });
    record_session_outcome(owner, failure);
}

void lan_session_thread(const std::shared_ptr<session::Session>& session, network::Socket accepted,
                        AnsweringSlots::Permit& slot) {
    bool handed_over = false;
    const sync::CallerProgress progress = caller_progress(slot);
    const auto failure = failure_of([&] {
        // Marked before it is read, so a cut never takes it for a stall; and
        // read before the store opens, so a stalling stranger costs no store.
        if (whole_frame_waiting(accepted.fd())) slot.advance(AnsweringSlots::Stage::first_frame);
        network::PrefixedTcpSession connection = network::read_first_frame_route(std::move(accepted));
        slot.advance(AnsweringSlots::Stage::first_frame);
        store::Store store = session::open_joined_store(*session);
        std::optional<Uuid> own;
        try {
            own = store::require_context(store).collection;
        } catch (const Error&) {
            // a logbook that has not joined only differs from every route
        }
        if (connection.route() && connection.route() != own) {
            const auto others = session->others();
            const auto other = others ? others->find_by_collection(*connection.route()) : nullptr;
            if (auto owner = std::dynamic_pointer_cast<session::Session>(other)) {
                handed_over = true;
                serve_lan_session(*owner, std::move(connection), progress);
                return;
            }
        }
        sync::respond_session(store, std::make_unique<network::PrefixedTcpSession>(std::move(connection)),
                              answering_pairing(*session, true), progress);
    });
    record_session_outcome(*session, handed_over ? std::nullopt : failure);
}

void spawn_lan_session_thread(const std::shared_ptr<session::Session>& session, network::Socket accepted) {
    // A second descriptor of the socket: shutting it down wakes the session's
    // blocked reads, and closing it leaves the session's own alone.
    auto spare = std::make_shared<network::Socket>(::dup(accepted.fd()));
    auto slot = session->slot<AnsweringSlots>().take_caller(
        [spare] {
            if (*spare) ::shutdown(spare->fd(), SHUT_RDWR);
        },
        [spare] { return *spare && whole_frame_waiting(spare->fd()); });
    if (!slot) return;  // its connection closes here
    auto held =
        std::make_shared<std::pair<network::Socket, AnsweringSlots::Permit>>(std::move(accepted), std::move(*slot));
    try {
        spawn_joined_at_exit("korvale-session",
                             [session, held] { lan_session_thread(session, std::move(held->first), held->second); });
    } catch (const std::exception&) {
        held.reset();
        set_network_error(*session, kCannotHandleConnection, false);
    }
}

std::uint16_t lan_port() {
    constexpr std::uint16_t kLanPort = 7355;
    const char* v = std::getenv("KORVALE_LAN_PORT");
    if (v == nullptr) return kLanPort;
    return numbers::parse_unsigned<std::uint16_t>(v).value_or(kLanPort);
}

void start_lan_listener(const std::shared_ptr<session::Session>& session, std::uint16_t port) {
    // Made before an address is published, so that closing ends what starts.
    LanListener& listener_slot = session->slot<LanListener>();
    {
        // Nothing is bound for a device whose keys are missing or not its own.
        store::Store store = session::open_joined_store(*session);
        store::check_secure_storage(store);
    }
    // A failure inside a guarded section would poison it: each is caught
    // there and thrown again once the lock is released.
    std::exception_ptr failure;
    try {
        session->connection_state().with([&](session::ConnectionState& s) {
            if (s.lan_address) return;  // one listener, on the port it has
            try {
                network::Socket listener;
                try {
                    listener = network::listen_tcp(fmt::format("0.0.0.0:{}", port));
                } catch (const Error& e) {
                    throw Error(tr(kCannotTurnOnLan), e);
                }
                network::set_nonblocking(listener);
                const std::string address = fmt::format("0.0.0.0:{}", network::local_port(listener));
                auto stop = std::make_shared<std::atomic<bool>>(false);
                std::weak_ptr<session::Session> weak = session;
                auto shutdown = session->shutdown_flag();
                std::thread thread = spawn_named(
                    "korvale-lan", [weak, listener = std::make_shared<network::Socket>(std::move(listener)), shutdown,
                                    stop] { lan_listener_thread(weak, *listener, shutdown, stop); });
                s.lan_address = address;
                s.network_error.reset();
                try {
                    listener_slot.with([&](std::optional<LanListenerSlot>& slot) {
                        // A listener that ended on its own may still be
                        // leaving; it needs nothing more of the slot.
                        if (slot) join_at_exit(std::move(slot->thread));
                        slot = LanListenerSlot{std::move(thread), stop};
                    });
                } catch (const Error&) {
                    join_at_exit(std::move(thread));  // unrecorded, it ends with the session
                }
            } catch (...) {
                failure = std::current_exception();
            }
        });
    } catch (const Error&) {
        throw Error(std::string(kListenerUnavailable));
    }
    if (failure) std::rethrow_exception(failure);
}

void LanListener::close(session::Session& session) {
    try {
        stop_lan_listener(session);
    } catch (const Error&) {
        // a poisoned listener slot: its thread still sees the closed flag
    }
}

sync::PairingBranch answering_pairing(session::Session& session, bool own_window) {
    if (auto* answering = dynamic_cast<AnsweringPairing*>(&session)) return answering->answering_pairing(own_window);
    return {};
}

void stop_lan_listener(session::Session& session) {
    std::optional<LanListenerSlot> running;
    session.slot<LanListener>().with([&](std::optional<LanListenerSlot>& slot) { running.swap(slot); });
    if (running) {
        running->stop->store(true);
        // The listener's own last reference to its session may be what
        // closes it; a thread cannot wait for itself.
        if (running->thread.get_id() == std::this_thread::get_id())
            join_at_exit(std::move(running->thread));
        else if (running->thread.joinable())
            running->thread.join();
    }
    try {
        session.connection_state().with([](session::ConnectionState& s) { s.lan_address.reset(); });
    } catch (const Error&) {
    }
    session.notify_changed();
}

}  // namespace korvale::session_network
