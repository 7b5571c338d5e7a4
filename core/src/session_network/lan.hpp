#pragma once
// The answering side of one logbook at run time: the LAN listener, the
// session thread each accepted connection gets, the hand-over of a
// connection to the open logbook its first frame names, and the outcome
// each session leaves in the connection state.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "base/messages.hpp"
#include "base/threads.hpp"
#include "network/tcp.hpp"
#include "session/session.hpp"
#include "session_network/answering.hpp"
#include "session_network/answering_slots.hpp"
#include "store/store.hpp"
#include "sync/answer.hpp"

namespace korvale::session_network {

// The failures the LAN listener and the direct peer-to-peer one share.
inline constexpr Message kCannotHandleConnection{"Nie można uruchomić obsługi połączenia.",
                                                 "Cannot start connection handling."};
inline constexpr std::string_view kListenerUnavailable = "listener unavailable";

// The running LAN listener of a logbook: its thread and the flag that ends it.
struct LanListenerSlot {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> stop;
};

// The session slot of the LAN listener, when one runs; "listener
// unavailable" once poisoned. The listener ends when the logbook closes.
struct LanListener : Guarded<std::optional<LanListenerSlot>> {
    LanListener() : Guarded(std::string(kListenerUnavailable)) {}
    void close(session::Session& session);
};


// A store for an answering session of another logbook's listener; nothing
// when the logbook has not joined, cannot be read, or has its local network
// off in its sync preferences (none stored counts as on).
std::optional<store::Store> open_store_for_session(session::Session& session);

// Leaves a failure's full text in connection_diagnostic (a success leaves
// it as it was), then tells the front end.
void record_session_outcome(session::Session& session, const std::optional<std::string>& failure);

// How an answering session moves its connection through the slots it holds.
sync::CallerProgress caller_progress(AnsweringSlots::Permit& slot);

// Answers a connection on behalf of `owner`, the logbook of the collection
// the first frame named, and records the outcome there; the connection
// stays in the slots of the logbook that accepted it.
void serve_lan_session(session::Session& owner, network::PrefixedTcpSession connection,
                       const sync::CallerProgress& progress);

// The body of a "korvale-session" thread for one accepted connection.
void lan_session_thread(const std::shared_ptr<session::Session>& session, network::Socket accepted,
                        AnsweringSlots::Permit& slot);

// Gives an accepted connection its session thread under a caller slot of
// the logbook; the connection closes when none can be had.
void spawn_lan_session_thread(const std::shared_ptr<session::Session>& session, network::Socket accepted);

// The port the LAN listener binds: 7355, or KORVALE_LAN_PORT when that
// holds a port number (0 lets the system choose), so that several back ends
// on one machine, as in the browser tests, do not contend for it.
std::uint16_t lan_port();

// Checks the device's keys in secure storage, binds 0.0.0.0:port (0 lets the
// system choose), publishes lan_address, clears network_error and starts
// "korvale-lan"; nothing happens while lan_address is set. "listener
// unavailable" when the connection state is poisoned.
void start_lan_listener(const std::shared_ptr<session::Session>& session, std::uint16_t port);
// Ends the listener and clears lan_address; sessions it handed on go on.
void stop_lan_listener(session::Session& session);

}  // namespace korvale::session_network
