/*
 * Publishes the pairing service through avahi-daemon, using an Avahi client that runs on its own
 * event thread. The responder creates an advertisement and starts it; start builds the event loop,
 * then the client, then starts the thread and publishes the entry group under the loop's lock.
 * Later failures arrive on that thread as callbacks, which set one atomic flag that drain_failed
 * hands to the owner. Destroying the advertisement withdraws the service.
 */
#include "discovery/advertisement.hpp"

#include <fmt/format.h>

#include <atomic>
#include <cstring>
#include <vector>

#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/error.h>
#include <avahi-common/thread-watch.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include "base/error.hpp"

namespace korvale::discovery {

namespace {

// The host's interface addresses, published for the service's own host
// name, since the daemon only publishes addresses for the system's name.
std::vector<AvahiAddress> interface_addresses() {
    // When the interfaces cannot be listed the result is empty, and the service is still
    // registered, just without address records.
    std::vector<AvahiAddress> out;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return out;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        // An interface without an assigned address has a null ifa_addr, so this test must come
        // before the family is read.
        if (!a->ifa_addr || !(a->ifa_flags & IFF_UP)) continue;
        AvahiAddress address{};
        if (a->ifa_addr->sa_family == AF_INET) {
            address.proto = AVAHI_PROTO_INET;
            // Both sides hold the address in network byte order, so it is copied without
            // conversion.
            address.data.ipv4.address = reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr.s_addr;
        } else if (a->ifa_addr->sa_family == AF_INET6) {
            const auto* v6 = reinterpret_cast<const sockaddr_in6*>(a->ifa_addr);
            if (IN6_IS_ADDR_LINKLOCAL(&v6->sin6_addr)) continue;  // would need its interface
            address.proto = AVAHI_PROTO_INET6;
            static_assert(sizeof address.data.ipv6.address == sizeof v6->sin6_addr);
            std::memcpy(address.data.ipv6.address, &v6->sin6_addr, sizeof v6->sin6_addr);
        } else {
            continue;
        }
        out.push_back(address);
    }
    freeifaddrs(list);
    return out;
}

// Copying is deleted because the callbacks hold this object's address, and a copy would free the
// same Avahi handles twice.
class AvahiAdvertisement final : public PairingAdvertisement {
public:
    AvahiAdvertisement() = default;
    AvahiAdvertisement(const AvahiAdvertisement&) = delete;
    AvahiAdvertisement& operator=(const AvahiAdvertisement&) = delete;
    ~AvahiAdvertisement() override { release(); }

    // Meant to be called once per object. Each step throws on failure and leaves the earlier
    // handles set, and the destructor frees them.
    void start(const Uuid& device, std::string_view name, std::uint16_t port) {
        poll_ = avahi_threaded_poll_new();
        if (!poll_) throw Error("cannot create the multicast DNS event loop");
        int error = 0;
        // The client callback can already run inside this call, before client_ is assigned;
        // client_event therefore touches nothing but failed_.
        client_ = avahi_client_new(avahi_threaded_poll_get(poll_), AvahiClientFlags(0), &client_event, this, &error);
        if (!client_) throw Error(fmt::format("multicast DNS responder unavailable: {}", avahi_strerror(error)));
        if (avahi_threaded_poll_start(poll_) < 0) throw Error("cannot start the multicast DNS event loop");
        // From here on the event thread uses the client too, so calls on it need the loop's lock.
        // The result is checked after unlocking, so the throw cannot leave the lock held.
        avahi_threaded_poll_lock(poll_);
        const int result = publish(device, name, port);
        avahi_threaded_poll_unlock(poll_);
        if (result < 0) throw Error(fmt::format("cannot register the pairing service: {}", avahi_strerror(result)));
    }

    // Reads and clears the flag in one step, so a failure set by the event thread at the same
    // moment is either returned now or kept for the next call.
    bool drain_failed() override { return failed_.exchange(false); }

private:
    // Returns zero or more on success and a negative Avahi error otherwise. The caller must hold
    // the event loop's lock.
    int publish(const Uuid& device, std::string_view name, std::uint16_t port) {
        group_ = avahi_entry_group_new(client_, &group_event, this);
        if (!group_) return avahi_client_errno(client_);
        const std::string instance = device.to_string();
        // The host name is built from the device id, so it differs between devices and matches the
        // address records added below.
        const std::string host = fmt::format("korvale-{}.local", instance);
        const std::string txt_name = "name=" + txt_device_name(name);
        AvahiStringList* txt = avahi_string_list_new("v=1", txt_name.c_str(), nullptr);
        const std::string type(kPairingServiceType);
        int result =
            avahi_entry_group_add_service_strlst(group_, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, AvahiPublishFlags(0),
                                                 instance.c_str(), type.c_str(), nullptr, host.c_str(), port, txt);
        // The group keeps its own copy of the TXT data, so the list is freed whether or not the
        // service was accepted.
        avahi_string_list_free(txt);
        if (result < 0) return result;
        for (AvahiAddress& address : interface_addresses()) {
            // An address the daemon refuses leaves the others standing.
            (void)avahi_entry_group_add_address(group_, AVAHI_IF_UNSPEC, address.proto, AVAHI_PUBLISH_NO_REVERSE,
                                                host.c_str(), &address);
        }
        // Nothing is announced before the commit. A name collision shows up later, through
        // group_event.
        return avahi_entry_group_commit(group_);
    }

    // Handles a start that stopped at any step: without a loop there is nothing to free, and
    // without a client the thread was never started.
    void release() noexcept {
        if (!poll_) return;
        if (client_) {
            // Freeing the client withdraws the group: one call to the
            // daemon over the bus, answered at once by a daemon that runs.
            avahi_threaded_poll_stop(poll_);
            // The thread has to be stopped first, since a callback must not run on a client that
            // is being freed.
            avahi_client_free(client_);  // frees the group with it
        }
        avahi_threaded_poll_free(poll_);
        poll_ = nullptr;
        client_ = nullptr;
        group_ = nullptr;
    }

    static void client_event(AvahiClient*, AvahiClientState state, void* self) noexcept {
        if (state == AVAHI_CLIENT_FAILURE) static_cast<AvahiAdvertisement*>(self)->failed_ = true;
    }
    // Runs on the event thread, so it just sets the flag; the owner decides what to do at its next
    // drain_failed.
    static void group_event(AvahiEntryGroup*, AvahiEntryGroupState state, void* self) noexcept {
        if (state == AVAHI_ENTRY_GROUP_COLLISION || state == AVAHI_ENTRY_GROUP_FAILURE)
            static_cast<AvahiAdvertisement*>(self)->failed_ = true;
    }

    AvahiThreadedPoll* poll_ = nullptr;
    AvahiClient* client_ = nullptr;
    AvahiEntryGroup* group_ = nullptr;
    std::atomic<bool> failed_{false};
};

class AvahiResponder final : public PairingResponder {
public:
    std::unique_ptr<PairingAdvertisement> register_pairing_service(const Uuid& device, std::string_view name,
                                                                   std::uint16_t port) override {
        auto advertisement = std::make_unique<AvahiAdvertisement>();
        advertisement->start(device, name, port);  // a failure releases what was made
        return advertisement;
    }
};

}  // namespace

std::shared_ptr<PairingResponder> avahi_responder() { return std::make_shared<AvahiResponder>(); }

// A name of 240 bytes or fewer is returned whole. In a longer one, if a three-byte UTF-8 character
// starts at byte 239, byte 240 is a continuation byte, so end moves back to 239 and the character
// is left out entirely.
std::string txt_device_name(std::string_view name) {
    if (name.size() <= kLongestTxtName) return std::string(name);
    std::size_t end = kLongestTxtName;
    // Back off continuation bytes so a character is never split.
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
    return std::string(name.substr(0, end));
}

}  // namespace korvale::discovery
