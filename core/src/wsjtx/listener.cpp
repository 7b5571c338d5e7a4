#include "wsjtx/listener.hpp"

#include <cerrno>
#include <exception>
#include <optional>
#include <string>
#include <system_error>
#include <type_traits>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "base/error.hpp"
#include "base/text.hpp"
#include "base/threads.hpp"
#include "wsjtx/datagram.hpp"
#include "wsjtx/logged.hpp"
#include "wsjtx/messages.hpp"

namespace korvale::wsjtx {
namespace {

constexpr int kReadTimeoutMs = 500;

Error system_error(int code) { return os_error(code); }

void set_option(int fd, int level, int name, const void* value, socklen_t size) {
    if (setsockopt(fd, level, name, value, size) != 0) throw system_error(errno);
}

// The group text as a multicast address in network order; none for an
// empty text.
std::optional<in_addr> multicast_group(std::string_view typed) {
    const std::string group(text::trim(typed));
    if (group.empty()) return std::nullopt;
    in_addr address{};
    if (inet_pton(AF_INET, group.c_str(), &address) != 1) throw Error(messages::invalid_multicast(group));
    const std::uint32_t first = ntohl(address.s_addr) >> 24;
    if (first < 224 || first > 239) {
        char dotted[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &address, dotted, sizeof dotted);
        throw Error(messages::not_multicast(dotted));
    }
    return address;
}

// Whatever escapes the store or the conversion, as the status shows it.
std::string failure_text() {
    try {
        throw;
    } catch (const Error& e) {
        return e.full_text();
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

struct Thread {
    UdpSocket socket;
    std::shared_ptr<std::atomic<bool>> stop;
    std::shared_ptr<std::atomic<std::uint64_t>> unreadable;
    Guarded<Status>* status;
    ListenerContext context;

    // A poisoned status skips the update.
    template <class F>
    void update(F&& f) {
        try {
            status->with(std::forward<F>(f));
        } catch (const Error&) {
        }
    }

    void heard(const Other&, std::int64_t now) {
        update([&](Status& s) { s.heard_at = now; });
    }

    void heard(const Heartbeat& beat, std::int64_t now) {
        std::optional<std::string> version;
        if (!beat.version.empty()) version = beat.version;
        bool changed = false;
        update([&](Status& s) {
            changed = s.client != beat.id || s.version != version;
            s.client = beat.id;
            s.version = version;
            s.heard_at = now;
        });
        // Only a new program or version changes what the front end shows;
        // the steady beat every few seconds does not call for a refresh.
        if (changed) context.notify();
    }

    void heard(const LoggedAdif& logged, std::int64_t now) {
        LoggedContacts done;
        std::optional<std::string> failure;
        try {
            store::Store store = context.open_store();
            wsjtx_logged_adif_to_qso(store, logged.adif, context.live_keys, done);
        } catch (...) {
            failure = failure_text();
        }
        update([&](Status& s) {
            s.client = logged.id;
            s.heard_at = now;
            // Contacts stored before a failing one are in the log, so they
            // are counted too.
            s.logged += static_cast<std::uint32_t>(done.stored.size());
            s.duplicates += done.duplicates;
            if (!done.stored.empty()) s.last = done.stored.back();
            s.error = failure;
        });
        context.notify();
    }

    void run() {
        std::vector<std::uint8_t> buffer(kDatagramBuffer, 0);
        while (!stop->load() && !(context.closed && context.closed->load())) {
            const ssize_t got = recv(socket.fd(), buffer.data(), buffer.size(), MSG_TRUNC);
            if (got < 0) continue;  // the read time-out, or a datagram the system dropped
            if (static_cast<std::size_t>(got) > buffer.size()) {
                ++*unreadable;
                continue;
            }
            WsjtxMessage message;
            try {
                message = parse_wsjtx_datagram(ByteView(buffer.data(), static_cast<std::size_t>(got)));
            } catch (const Error&) {
                ++*unreadable;
                continue;
            }
            const std::int64_t now = context.clock->now().seconds;
            std::visit([&](const auto& m) { heard(m, now); }, message);
        }
    }
};

}  // namespace

UdpSocket::~UdpSocket() {
    if (fd_ >= 0) ::close(fd_);
}

UdpSocket& UdpSocket::operator=(UdpSocket&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

std::uint16_t UdpSocket::port() const {
    sockaddr_in bound{};
    socklen_t size = sizeof bound;
    if (getsockname(fd_, reinterpret_cast<sockaddr*>(&bound), &size) != 0) throw system_error(errno);
    return ntohs(bound.sin_port);
}

UdpSocket open_wsjtx_socket(const Preferences& preferences) {
    const std::optional<in_addr> group = multicast_group(preferences.multicast);
    UdpSocket socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (socket.fd() < 0) throw system_error(errno);
    const int on = 1;
    set_option(socket.fd(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);

    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(preferences.port);
    address.sin_addr.s_addr = group ? group->s_addr : htonl(INADDR_LOOPBACK);
    if (bind(socket.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        throw Error(messages::cannot_listen(preferences.port), system_error(errno));

    if (group) {
        // Only the groups this socket joined, not those of other sockets.
        const int off = 0;
        set_option(socket.fd(), IPPROTO_IP, IP_MULTICAST_ALL, &off, sizeof off);
        ip_mreq membership{};
        membership.imr_multiaddr = *group;
        membership.imr_interface.s_addr = htonl(INADDR_ANY);
        set_option(socket.fd(), IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership);
    }
    timeval timeout{};
    timeout.tv_usec = kReadTimeoutMs * 1000;
    set_option(socket.fd(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    return socket;
}

void ListenerHandle::stop_and_join() noexcept {
    if (stop) stop->store(true);
    if (!thread.joinable()) return;
    try {
        thread.join();
    } catch (const std::system_error&) {
        join_at_exit(std::move(thread));  // it still sees the flag and ends on its own
    }
}

ListenerHandle& ListenerHandle::operator=(ListenerHandle&& other) noexcept {
    if (this != &other) {
        stop_and_join();
        stop = std::move(other.stop);
        thread = std::move(other.thread);
        port = other.port;
        unreadable = std::move(other.unreadable);
    }
    return *this;
}

ListenerHandle start_wsjtx_listener(const Preferences& preferences, Guarded<Status>& status, ListenerContext context) {
    UdpSocket socket = open_wsjtx_socket(preferences);
    ListenerHandle handle;
    handle.port = socket.port();
    handle.stop = std::make_shared<std::atomic<bool>>(false);
    handle.unreadable = std::make_shared<std::atomic<std::uint64_t>>(0);
    try {
        status.with([](Status& s) {
            s = Status{};
            s.listening = true;
        });
    } catch (const Error&) {
    }
    auto body = std::make_shared<Thread>(
        Thread{std::move(socket), handle.stop, handle.unreadable, &status, std::move(context)});
    try {
        handle.thread = spawn_named("korvale-wsjtx", [body] { body->run(); });
    } catch (const std::system_error& e) {
        try {
            status.with([](Status& s) { s.listening = false; });
        } catch (const Error&) {
        }
        throw Error(e.what());
    }
    return handle;
}

}  // namespace korvale::wsjtx
