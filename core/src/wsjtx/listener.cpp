#include "wsjtx/listener.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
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

#include "adif/tokenizer.hpp"
#include "base/error.hpp"
#include "base/text.hpp"
#include "base/threads.hpp"
#include "wsjtx/datagram.hpp"
#include "wsjtx/logged.hpp"
#include "wsjtx/messages.hpp"

namespace korvale::wsjtx {
namespace {

constexpr int kReadTimeoutMs = 500;
// How long after a contact announced as fields its ADIF text may still come
// (the programs send both at once, in either order).
constexpr std::int64_t kAdifWaitSeconds = 3;
// Contacts awaited at once; a sender that announces more drops the oldest.
constexpr std::size_t kAwaitedMost = 16;

// The calls of a Logged ADIF text's records, to pair the text with the
// fields announced for the same contact; none when the text cannot be read.
std::vector<std::string> adif_calls(std::string_view adif) {
    std::vector<std::string> calls;
    try {
        adif::read_adif_fields(adif, [&](std::size_t, std::span<const adif::Field> fields) {
            for (const adif::Field& field : fields)
                if (field.name == "CALL") calls.emplace_back(text::trim(field.value));
        });
    } catch (const Error&) {
        calls.clear();
    }
    return calls;
}

bool names_call(const std::vector<std::string>& calls, std::string_view call) {
    return std::any_of(calls.begin(), calls.end(), [&](const std::string& c) { return text::ascii_iequals(c, call); });
}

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

// Whether a datagram came to the group or to this machine's loopback
// address: with a group the socket is bound to every address, and a sender
// elsewhere on the network is heard only through the group.
bool heard_address(const msghdr& header, in_addr_t group) {
    for (cmsghdr* c = CMSG_FIRSTHDR(&header); c; c = CMSG_NXTHDR(const_cast<msghdr*>(&header), c)) {
        if (c->cmsg_level != IPPROTO_IP || c->cmsg_type != IP_PKTINFO) continue;
        in_pktinfo info{};
        std::memcpy(&info, CMSG_DATA(c), sizeof info);
        const in_addr_t to = info.ipi_addr.s_addr;
        return to == group || (ntohl(to) >> 24) == 127;
    }
    return false;
}

struct Thread {
    UdpSocket socket;
    std::shared_ptr<std::atomic<bool>> stop;
    std::shared_ptr<std::atomic<std::uint64_t>> unreadable;
    Guarded<Status>* status;
    ListenerContext context;
    std::optional<in_addr> group;

    // A contact a program announced as fields whose ADIF text has not come.
    struct Awaited {
        QsoLogged fields;
        std::int64_t since;
    };
    std::vector<Awaited> awaited;
    // ADIF texts that came before their fields: the program, the text's
    // calls, and when.
    struct AdifFirst {
        std::string id;
        std::vector<std::string> calls;
        std::int64_t since;
    };
    std::vector<AdifFirst> adif_first;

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

    void heard(const QsoLogged& fields, std::int64_t now) {
        update([&](Status& s) {
            s.client = fields.id;
            s.heard_at = now;
        });
        const auto first = std::find_if(adif_first.begin(), adif_first.end(), [&](const AdifFirst& a) {
            return a.id == fields.id && now - a.since <= kAdifWaitSeconds &&
                   (a.calls.empty() || names_call(a.calls, fields.call));
        });
        if (first != adif_first.end()) {
            adif_first.erase(first);
            return;
        }
        if (awaited.size() == kAwaitedMost) awaited.erase(awaited.begin());
        awaited.push_back({fields, now});
    }

    void heard(const LoggedAdif& logged, std::int64_t now) {
        // The fields of the same contact: the same program and call. A text
        // whose calls cannot be read takes the program's oldest.
        std::vector<std::string> calls = adif_calls(logged.adif);
        const auto fields = std::find_if(awaited.begin(), awaited.end(), [&](const Awaited& a) {
            return a.fields.id == logged.id && (calls.empty() || names_call(calls, a.fields.call));
        });
        std::erase_if(adif_first, [&](const AdifFirst& a) { return now - a.since > kAdifWaitSeconds; });
        // The fields carry in UTF-8 the letters an ISO-8859-1 text lost.
        std::optional<Spelling> spelling;
        if (fields != awaited.end()) {
            if (logged.latin1) spelling = Spelling{fields->fields.call, fields->fields.name, fields->fields.comment};
            awaited.erase(fields);
        } else {
            if (adif_first.size() == kAwaitedMost) adif_first.erase(adif_first.begin());
            adif_first.push_back({logged.id, std::move(calls), now});
        }

        LoggedContacts done;
        std::optional<std::string> failure;
        try {
            store::Store store = context.open_store();
            wsjtx_logged_adif_to_qso(store, logged.adif, context.live_keys, done, spelling ? &*spelling : nullptr);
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

    // A contact whose ADIF text did not come in time is not in the log: the
    // status says what the program must be told. Nothing is judged while a
    // datagram waits to be read, as its text may be the one awaited.
    void report_missing_adif() {
        if (awaited.empty()) return;
        const std::int64_t now = context.clock->now().seconds;
        if (now - awaited.front().since < kAdifWaitSeconds) return;
        char byte;
        if (::recv(socket.fd(), &byte, 1, MSG_PEEK | MSG_DONTWAIT) >= 0) return;
        // The status shows one: the last of those whose time is up.
        const auto due = std::find_if(awaited.begin(), awaited.end(),
                                      [&](const Awaited& a) { return now - a.since < kAdifWaitSeconds; });
        const Awaited lost = std::move(*std::prev(due));
        awaited.erase(awaited.begin(), due);
        update([&](Status& s) {
            s.client = lost.fields.id;
            s.error = messages::no_logged_adif(lost.fields.id, lost.fields.call);
        });
        context.notify();
    }

    void run() {
        std::vector<std::uint8_t> buffer(kDatagramBuffer, 0);
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))];
        while (!stop->load() && !(context.closed && context.closed->load())) {
            report_missing_adif();
            iovec part{buffer.data(), buffer.size()};
            msghdr header{};
            header.msg_iov = &part;
            header.msg_iovlen = 1;
            header.msg_control = control;
            header.msg_controllen = sizeof control;
            const ssize_t got = recvmsg(socket.fd(), &header, MSG_TRUNC);
            if (got < 0) continue;  // the read time-out, or a datagram the system dropped
            if (group && !heard_address(header, group->s_addr)) continue;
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
    address.sin_addr.s_addr = group ? htonl(INADDR_ANY) : htonl(INADDR_LOOPBACK);
    if (bind(socket.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        throw Error(messages::cannot_listen(preferences.port), system_error(errno));

    if (group) {
        // Only the groups this socket joined, not those of other sockets.
        const int off = 0;
        set_option(socket.fd(), IPPROTO_IP, IP_MULTICAST_ALL, &off, sizeof off);
        set_option(socket.fd(), IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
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
    auto body = std::make_shared<Thread>(Thread{std::move(socket),
                                                handle.stop,
                                                handle.unreadable,
                                                &status,
                                                std::move(context),
                                                multicast_group(preferences.multicast),
                                                {},
                                                {}});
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
