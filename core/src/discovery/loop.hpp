#pragma once
// The discovery worker of a logbook: every few seconds it broadcasts this
// device's signed announcement on UDP port 7356 and listens on the same port
// for the announcements of the other members, recording each accepted one
// as a known peer route. While the pairing window is usable it also keeps
// the multicast DNS pairing advertisement up and answers pairing probes.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "base/ids.hpp"
#include "base/messages.hpp"
#include "base/monotonic.hpp"
#include "base/time.hpp"
#include "discovery/advertisement.hpp"
#include "discovery/udp.hpp"
#include "store/store.hpp"

namespace korvale::discovery {

inline constexpr Message kAnnounceFailed{
    "Nie można ogłosić adresu w sieci lokalnej. Sprawdź zaporę systemową i sieć.",
    "Cannot announce the address on the local network. Check the system firewall and the network."};
inline constexpr Message kDiscoveryInterrupted{"Wykrywanie w sieci lokalnej zostało przerwane; włącz je ponownie.",
                                               "Local network discovery was interrupted; turn it on again."};
inline constexpr Message kCannotAdvertise{
    "Nie można ogłosić parowania przez Bonjour. Sprawdź dostęp do sieci lokalnej i zaporę.",
    "Cannot advertise pairing with Bonjour. Check local network access and the firewall."};

inline constexpr std::chrono::milliseconds kDiscoveryReceiveTimeout{250};
inline constexpr std::chrono::seconds kAdvertiseRetry{5};

// A logbook session's discovery settings; tests give their own.
struct DiscoveryConfig {
    std::string bind;
    std::string target;
    std::chrono::milliseconds interval{};
};
DiscoveryConfig discovery_defaults();

// 250 ms .. 30 s.
std::chrono::milliseconds send_interval(std::chrono::milliseconds configured);
// min(max(3 x whole seconds of the interval, 5), 60).
std::int64_t announcement_lifetime(std::chrono::milliseconds interval);

// What the worker asks of the logbook session it runs for. Each call takes
// the session's locks only for itself; a poisoned state skips the update
// (and reads as absent).
class DiscoveryHost {
public:
    virtual ~DiscoveryHost() = default;
    // The LAN listener's port while advertising is allowed: the window is
    // open and not past its deadline, fewer than five attempts are used, no
    // device waits for an answer and the listener's address has a port.
    virtual std::optional<std::uint16_t> advertised_port() = 0;
    virtual std::optional<std::string> lan_address() = 0;
    // These change the discovery status only while it is present, and say
    // whether anything changed.
    virtual bool set_announced(const std::optional<std::string>& address) = 0;
    virtual bool set_last_seen(std::int64_t seconds) = 0;
    // Sets network_error to the message, or clears it when it holds exactly
    // that message in the current language; whether it changed.
    virtual bool show_network_message(const Message& message, bool shown) = 0;
    // The advertisement's warning; notifies on a change itself.
    virtual void report_pairing_advertisement(bool failed) = 0;
    // The worker ends on its own: the discovery status goes, and with
    // `message` network_error shows it.
    virtual void drop_status(const Message* message) = 0;
    virtual void notify_changed() = 0;
    // Announcements of the other open logbooks for the same address.
    virtual std::vector<std::string> announce_others(std::string_view address, std::int64_t lifetime) = 0;
    // Hands a datagram of another collection to the open logbook of that
    // collection; false when none is open.
    virtual bool hand_over(const Uuid& collection, ByteView datagram) = 0;
};

struct DiscoveryWorker {
    std::chrono::milliseconds interval{};
    SocketAddress target;
    store::Store store;
    network::Socket socket;
    std::shared_ptr<DiscoveryHost> host;
    std::shared_ptr<std::atomic<bool>> running;
    std::shared_ptr<std::atomic<bool>> shutdown;
    std::int64_t lifetime = 0;
    std::shared_ptr<PairingResponder> responder;
    const Clock* clock = &system_clock();
    const MonotonicClock* monotonic = &steady_clock();
};

// The thread body: runs until running is cleared, shutdown is set, the
// socket fails or this device's grant stops checking.
void discovery_loop(DiscoveryWorker worker);

}  // namespace korvale::discovery
