#pragma once
// Local-network discovery of one logbook session: starting and stopping its
// worker, the discovery status it keeps in the connection state, and the
// warning about the pairing advertisement.
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "base/monotonic.hpp"
#include "base/threads.hpp"
#include "discovery/loop.hpp"
#include "discovery/udp.hpp"
#include "session/session.hpp"

namespace korvale::session_network {

// The running discovery worker of a logbook: its thread and whether the
// thread has ended on its own.
struct DiscoverySlot {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> ended;
};

// What a session's discovery worker is built from; tests give their own
// settings (a loopback target), responder and clocks.
struct DiscoverySetup {
    discovery::DiscoveryConfig config = discovery::discovery_defaults();
    std::shared_ptr<discovery::PairingResponder> responder = discovery::avahi_responder();
    const Clock* clock = &system_clock();
    const MonotonicClock* monotonic = &steady_clock();
};

// The session slot of discovery: the worker, when one runs ("discovery
// unavailable" once poisoned), the running flag that is cleared to stop it,
// and the setup the next worker is built from. The worker stops when the
// logbook steps back or closes.
class DiscoveryWorker {
public:
    DiscoveryWorker();
    Guarded<std::optional<DiscoverySlot>> worker{std::string("discovery unavailable")};
    const std::shared_ptr<std::atomic<bool>> running = std::make_shared<std::atomic<bool>>(false);
    DiscoverySetup setup() const;
    void set_setup(DiscoverySetup setup);
    void stop(session::Session& session);

private:
    mutable std::mutex setup_mutex_;
    DiscoverySetup setup_;
};

// The discovery settings of a new session: the fixed defaults, unless
// KORVALE_DISCOVERY_BIND or KORVALE_DISCOVERY_TARGET name others (browser
// and window tests point them at loopback so that nothing they run
// broadcasts onto the network).
discovery::DiscoveryConfig discovery_config_of_environment();

// The session's discovery target as an IPv4 socket address, or its
// bilingual error.
discovery::SocketAddress discovery_target(session::Session& session);

// With enabled, starts the worker unless one runs: the device must have
// joined ("discovery works only after creating or joining a log") and the
// discovery port must be free. Without, stops it and clears the status.
void start_discovery(const std::shared_ptr<session::Session>& session, bool enabled);

// Clears the running flag, waits for the worker and clears the discovery
// status; "discovery unavailable" when the slot is poisoned.
void stop_discovery(session::Session& session);

// Shows the advertisement warning (failed) or clears it when it stands in
// the current language; notifies when network_error changed.
void report_pairing_advertisement(session::Session& session, bool failed);

// The LAN listener's address as a device on the way to the discovery
// target dials it, or nothing.
std::optional<std::string> lan_pairing_address(session::Session& session, std::string_view lan_address);

}  // namespace korvale::session_network
