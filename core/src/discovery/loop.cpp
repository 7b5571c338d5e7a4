/*
 * Runs the discovery worker: one thread of control that keeps the pairing advertisement current,
 * announces this device at intervals and handles one received datagram per turn. A datagram is
 * tried first as a pairing probe, then handed over if it names another collection, and otherwise
 * checked as an announcement. State is shared with the host through its callbacks, and the running
 * and shutdown flags end the loop between turns. Whatever way the loop ends, discovery_loop calls
 * end, which clears the running flag and withdraws the advertisement.
 */
#include "discovery/loop.hpp"

#include <algorithm>
#include <array>

#include "base/error.hpp"
#include "discovery/announcement.hpp"
#include "discovery/datagrams.hpp"
#include "json/json.hpp"
#include "store/authorize.hpp"
#include "store/replicated.hpp"
#include "store/settings.hpp"
#include "store/sync_state.hpp"

namespace korvale::discovery {

namespace {

constexpr std::chrono::milliseconds kShortestInterval{250};
constexpr std::chrono::milliseconds kLongestInterval{30'000};

std::int64_t ms_ns(std::chrono::milliseconds ms) { return std::chrono::nanoseconds(ms).count(); }

// This device as the logbook names it now; nothing when either is missing.
std::optional<crypto::Device> own_named_device(store::Store& store) {
    // A missing identity is an ordinary state here: probes go unanswered and the advertisement is
    // tried again later.
    try {
        return store::with_synced_device_name(store.connection, store::load_identity(store.connection).device);
    } catch (const Error&) {
        return std::nullopt;
    }
}

// An unreadable table gives an empty list, so the next accepted peer looks new and the host is
// notified once more than needed.
std::vector<store::Peer> known_peers(store::Store& store) {
    try {
        return store::load_table_json(store.connection, store::Table::peers, store::read_peer_str);
    } catch (const Error&) {
        return {};
    }
}

class Loop {
public:
    // Both times start at now, so the first turn announces and may advertise without waiting.
    explicit Loop(DiscoveryWorker& w) : w_(w) {
        next_round_ = now_ns();
        next_attempt_ = now_ns();
    }

    void run() {
        while (w_.running->load() && !w_.shutdown->load()) {
            // The service is advertised just when the target is the limited broadcast address;
            // with another target it is never registered.
            if (w_.target.ipv4_ip() == kLimitedBroadcast) upkeep_advertisement();
            if (now_ns() >= next_round_ && !announcement_round()) return;
            if (!receive_one()) return;
        }
    }

    // The flag is cleared before the host is notified, so a host that looks at it in response sees
    // the loop as stopped.
    void end() {
        w_.running->store(false);
        w_.host->notify_changed();
        advertisement_.reset();
    }

private:
    std::int64_t now_ns() const { return w_.monotonic->now_ns(); }

    void upkeep_advertisement() {
        // A failed advertisement is dropped here, and the same pass can register a new one if the
        // retry time has come.
        if (advertisement_ && advertisement_->drain_failed()) {
            advertisement_.reset();
            w_.host->report_pairing_advertisement(true);
        }
        const auto port = w_.host->advertised_port();
        // No port means there is nothing to advertise, so the service is withdrawn and any failure
        // report is cleared.
        if (!port) {
            advertisement_.reset();
            w_.host->report_pairing_advertisement(false);
            return;
        }
        if (advertisement_ || now_ns() < next_attempt_) return;
        // Set before the attempt, so a failed registration also waits kAdvertiseRetry before the
        // next one.
        next_attempt_ = now_ns() + std::chrono::nanoseconds(kAdvertiseRetry).count();
        try {
            const auto device = own_named_device(w_.store);
            // Thrown to reach the handler below, which reports it like a responder failure.
            if (!device) throw Error("no identity");
            advertisement_ = w_.responder->register_pairing_service(device->id, device->name, *port);
            w_.host->report_pairing_advertisement(false);
        } catch (const Error&) {
            w_.host->report_pairing_advertisement(true);
        }
    }

    // False when the loop is to end.
    bool announcement_round() {
        try {
            const store::SignedGrant own = store::own_device_grant(w_.store);
            try {
                // A grant that exists but no longer passes its check ends the whole loop, whereas
                // a missing grant lets the round go on.
                store::check_device_grant(w_.store, own, own.body.device.transport_key);
            } catch (const Error&) {
                w_.host->drop_status(nullptr);
                return false;
            }
        } catch (const Error&) {
            // no grant yet: announcing fails below and says so
        }
        std::optional<std::string> address;
        // Without a LAN address that suits the target, nothing is sent in this round and any
        // earlier failure message is cleared.
        if (const auto lan = w_.host->lan_address()) address = reachable_lan_address(*lan, w_.target);
        bool failed = false;
        if (address) {
            try {
                send_announcement(w_.store, w_.socket, w_.target, *address, w_.lifetime, *w_.clock);
            } catch (const Error& e) {
                // Errors marked kQuietIo are not shown to the user as a failed announcement.
                failed = !e.carries(kQuietIo);
            }
            // These datagrams come ready made from the host. One that cannot be sent is skipped,
            // so the others still go out.
            for (const std::string& datagram : w_.host->announce_others(*address, w_.lifetime)) {
                try {
                    send_datagram(w_.socket, as_bytes(datagram), w_.target);
                } catch (const Error&) {
                }
            }
        }
        // The host is notified just when the setter reports true, which keeps repeated rounds with
        // the same outcome quiet.
        if (w_.host->set_announced(address)) w_.host->notify_changed();
        if (w_.host->show_network_message(kAnnounceFailed, failed)) w_.host->notify_changed();
        // Counted from the end of the round, so slow sends push the next one back and missed
        // rounds do not pile up.
        next_round_ = now_ns() + ms_ns(w_.interval);
        return true;
    }

    // False when the loop is to end.
    bool receive_one() {
        std::optional<Received> received;
        try {
            received = receive_datagram(w_.socket, buffer_);
        } catch (const Error&) {
            w_.host->drop_status(&kDiscoveryInterrupted);
            return false;
        }
        // Nothing received is a normal turn, and it lets run check its flags and timers again.
        if (!received) return true;
        const ByteView datagram(buffer_.data(), received->size);
        try {
            const PairingProbe probe = parse_pairing_probe(datagram);
            // A probe whose nonce is not a UUID gets no answer and is not tried as an
            // announcement.
            if (parse_uuid(probe.korvale_pairing)) answer_probe(probe, received->from);
            return true;
        } catch (const Error&) {
            // not a probe: perhaps an announcement
        }
        std::optional<Uuid> own_collection;
        try {
            own_collection = store::require_context(w_.store).collection;
        } catch (const Error&) {
        }
        const auto collection = peek_announcement_collection(datagram);
        // With no collection of its own, own_collection is empty and differs from every announced
        // one, so the host is offered the datagram. If the host declines, the normal checks
        // follow.
        if (collection && collection != own_collection && w_.host->hand_over(*collection, datagram)) return true;
        // Read before the announcement is accepted, because accepting records the peer and it
        // would then always be found.
        const std::vector<store::Peer> before = known_peers(w_.store);
        store::Peer peer;
        try {
            peer = receive_announcement(w_.store, datagram, *w_.clock);
        } catch (const Error&) {
            return true;  // foreign, stale, altered or our own: it changes nothing
        }
        if (w_.host->set_last_seen(w_.clock->now().seconds)) w_.host->notify_changed();
        // The search compares whole peers, so a known device at a new address counts as a change
        // too.
        if (std::find(before.begin(), before.end(), peer) == before.end()) w_.host->notify_changed();
        return true;
    }

    // Answers just while the host has a port to advertise. The nonce goes back unchanged, since
    // the searcher drops offers that do not match its own.
    void answer_probe(const PairingProbe& probe, const SocketAddress& from) {
        const auto port = w_.host->advertised_port();
        const auto device = own_named_device(w_.store);
        if (!port || !device) return;
        const std::string offer =
            json::to_compact(PairingOffer{probe.korvale_pairing, device->id, device->name, *port});
        try {
            send_datagram(w_.socket, as_bytes(offer), from);
        } catch (const Error&) {
        }
    }

    // Refers to the worker held by discovery_loop, which outlives this object.
    DiscoveryWorker& w_;
    std::array<std::uint8_t, kDatagramLimit> buffer_{};
    std::int64_t next_round_ = 0;
    std::int64_t next_attempt_ = 0;
    std::unique_ptr<PairingAdvertisement> advertisement_;
};

}  // namespace

DiscoveryConfig discovery_defaults() { return {"0.0.0.0:7356", "255.255.255.255:7356", std::chrono::seconds(5)}; }

// Keeps the interval between 250 ms and 30 s: 100 ms becomes 250 ms, and one minute becomes 30 s.
std::chrono::milliseconds send_interval(std::chrono::milliseconds configured) {
    return std::clamp(configured, kShortestInterval, kLongestInterval);
}

// Three intervals, so a receiver can miss an announcement or two before the route expires, held
// within 5 to 60 seconds. Part seconds are cut off first: 5 s gives 15, 1500 ms counts as 1 s and
// gives 5, and 30 s gives 60.
std::int64_t announcement_lifetime(std::chrono::milliseconds interval) {
    const std::int64_t seconds = std::chrono::duration_cast<std::chrono::seconds>(interval).count();
    return std::min<std::int64_t>(std::max<std::int64_t>(3 * seconds, 5), 60);
}

void discovery_loop(DiscoveryWorker worker) {
    Loop loop(worker);
    // An exception that escapes a turn is reported as an interruption and goes no further, so end
    // still runs.
    try {
        loop.run();
    } catch (const std::exception&) {
        worker.host->drop_status(&kDiscoveryInterrupted);
    }
    loop.end();
}

}  // namespace korvale::discovery
