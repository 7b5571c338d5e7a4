#include "wsjtx/listener.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <expected>
#include <optional>
#include <string>
#include <system_error>
#include <type_traits>
#include <vector>

#include <arpa/inet.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "adif/tokenizer.hpp"
#include "base/error.hpp"
#include "base/text.hpp"
#include "base/threads.hpp"
#include "wsjtx/datagram.hpp"
#include "wsjtx/listener_text.hpp"
#include "wsjtx/logged.hpp"

namespace korvale::wsjtx {
namespace {

// The thread waits in slices this long, so a stop is seen soon and the
// contacts and programs it waits for are judged on time.
constexpr int kWaitSliceMs = 100;
// How long after a contact announced as fields its ADIF text may still come
// (the programs send both at once, in either order).
constexpr std::int64_t kAdifWaitSeconds = 3;
// Contacts awaited at once; a sender that announces more drops the oldest.
constexpr std::size_t kAwaitedMost = 16;
// WSJT-X and JTDX send a heartbeat every 15 seconds and, while running,
// their status more often: three beats without a datagram mean the
// program is gone although it said nothing (it was killed, or the computer
// it runs on left the network).
constexpr std::int64_t kHeartbeatSeconds = 15;
constexpr std::int64_t kSilentAfterSeconds = 3 * kHeartbeatSeconds;
// The interfaces are looked at again this often besides when the system
// tells of a change, in case a notice was lost.
constexpr auto kRescanEvery = std::chrono::seconds(2);

// What the pairing of a Logged ADIF text with its fields needs of it: the
// calls of its records (none when the text cannot be read), and whether a
// name or comment holds a "?" that the fields may spell as a letter.
struct AdifSummary {
    std::vector<std::string> calls;
    bool questioned = false;
};

AdifSummary summarize_adif(std::string_view adif) {
    AdifSummary summary;
    try {
        adif::read_adif_fields(adif, [&](std::size_t, std::span<const adif::Field> fields) {
            for (const adif::Field& field : fields) {
                if (field.name == "CALL") summary.calls.emplace_back(text::trim(field.value));
                if ((field.name == "NAME" || field.name == "COMMENT") &&
                    field.value.find('?') != std::string_view::npos)
                    summary.questioned = true;
            }
        });
    } catch (const Error&) {
        summary = {};
    }
    return summary;
}

bool names_call(const std::vector<std::string>& calls, std::string_view call) {
    return std::any_of(calls.begin(), calls.end(), [&](const std::string& c) { return text::ascii_iequals(c, call); });
}

Error system_error(int code) { return os_error(code); }

std::string dotted(in_addr address) {
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address, text, sizeof text);
    return text;
}

// The group text as a multicast address in network order; none for an
// empty text.
std::expected<std::optional<in_addr>, ListenerText> read_group(std::string_view typed) {
    const std::string group(text::trim(typed));
    if (group.empty()) return std::nullopt;
    in_addr address{};
    if (inet_pton(AF_INET, group.c_str(), &address) != 1)
        return std::unexpected(ListenerText::invalid_multicast(group));
    const std::uint32_t first = ntohl(address.s_addr) >> 24;
    if (first < 224 || first > 239) return std::unexpected(ListenerText::not_multicast(dotted(address)));
    return address;
}

// A file descriptor closed when this goes away.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) noexcept : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&&) = delete;
    int fd() const noexcept { return fd_; }

private:
    int fd_;
};

// The group joined on every interface that can carry it: each one up with
// the multicast flag, and loopback whatever its flags say (it often lacks
// the flag, yet takes a membership by its index, and a program on this
// computer whose outgoing interface is loopback sends the group through
// it). One membership on the default interface would leave a program on
// this computer or one on the network unheard, whichever way the group is
// routed, and none at all before the network is up.
class Memberships {
public:
    Memberships(int fd, in_addr group) : fd_(fd), group_(group) {}

    // Joins where it can and is not joined yet, and forgets interfaces gone.
    // An interface that refuses (the system's limit of memberships reached,
    // the interface just gone) is tried again at the next look.
    void refresh() {
        struct if_nameindex* names = if_nameindex();
        if (!names) return;
        std::vector<unsigned> present;
        for (const struct if_nameindex* i = names; i->if_index != 0 && i->if_name; ++i) {
            present.push_back(i->if_index);
            if (carries_multicast(i->if_name) && !joined(i->if_index)) join(i->if_index);
        }
        if_freenameindex(names);
        std::erase_if(joined_, [&](unsigned index) {
            if (std::find(present.begin(), present.end(), index) != present.end()) return false;
            change(IP_DROP_MEMBERSHIP, index);
            return true;
        });
    }

private:
    bool carries_multicast(const char* name) const {
        ifreq request{};
        std::strncpy(request.ifr_name, name, IFNAMSIZ - 1);
        if (::ioctl(fd_, SIOCGIFFLAGS, &request) != 0) return false;
        const auto flags = static_cast<unsigned>(request.ifr_flags);
        return (flags & IFF_UP) && (flags & (IFF_MULTICAST | IFF_LOOPBACK));
    }
    bool joined(unsigned index) const { return std::find(joined_.begin(), joined_.end(), index) != joined_.end(); }
    void join(unsigned index) {
        // Already a member: joined by the socket's opening.
        if (change(IP_ADD_MEMBERSHIP, index) || errno == EADDRINUSE) joined_.push_back(index);
    }
    bool change(int option, unsigned index) const {
        ip_mreqn membership{};
        membership.imr_multiaddr = group_;
        membership.imr_ifindex = static_cast<int>(index);
        return ::setsockopt(fd_, IPPROTO_IP, option, &membership, sizeof membership) == 0;
    }

    int fd_;
    in_addr group_;
    std::vector<unsigned> joined_;
};

// Told by the system when interfaces or their addresses come and go; none
// where it cannot be had, and the periodic look serves alone.
Descriptor link_notices() {
    Descriptor socket(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE));
    if (socket.fd() < 0) return socket;
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR;
    if (::bind(socket.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return Descriptor();
    return socket;
}

void drain(int fd) {
    char notice[8192];
    while (::recv(fd, notice, sizeof notice, MSG_DONTWAIT) > 0) {
    }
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

// The status heard a datagram of the program now; whether its connection
// changed.
bool mark_heard(Status& s, std::int64_t now) {
    s.heard_at = now;
    return std::exchange(s.connection, ProgramPresence::connected) != ProgramPresence::connected;
}

struct Thread {
    UdpSocket socket;
    std::shared_ptr<std::atomic<bool>> stop;
    std::shared_ptr<std::atomic<std::uint64_t>> unreadable;
    Guarded<Status>* status;
    ListenerContext context;
    std::optional<in_addr> group;
    Descriptor links;
    std::optional<Memberships> memberships;

    // A contact a program announced as fields whose ADIF text has not come.
    struct Awaited {
        QsoLogged fields;
        std::int64_t since;
    };
    std::vector<Awaited> awaited;
    // ADIF texts that came before their fields: the program, the text's
    // calls, and when; and the text itself while it waits for the fields to
    // spell the letters its "?" may stand for.
    struct AdifFirst {
        std::string id;
        std::vector<std::string> calls;
        std::int64_t since;
        std::optional<std::string> adif;
    };
    std::vector<AdifFirst> adif_first;
    // When the program was last heard while connected, as the status has it.
    std::optional<std::int64_t> connected_at;

    bool stopping() const { return stop->load() || (context.closed && context.closed->load()); }

    // A poisoned status skips the update.
    template <class F>
    void update(F&& f) {
        try {
            status->with(std::forward<F>(f));
        } catch (const Error&) {
        }
    }

    // Heard now: the status says so, and whether the connection changed.
    bool heard_now(std::int64_t now, const std::string* id) {
        connected_at = now;
        bool changed = false;
        update([&](Status& s) {
            changed = mark_heard(s, now);
            if (id) s.client = *id;
        });
        return changed;
    }

    void heard(const Other&, std::int64_t now) {
        if (heard_now(now, nullptr)) context.notify();
    }

    void heard(const Heartbeat& beat, std::int64_t now) {
        std::optional<std::string> version;
        if (!beat.version.empty()) version = beat.version;
        connected_at = now;
        bool changed = false;
        update([&](Status& s) {
            changed = mark_heard(s, now) || s.client != beat.id || s.version != version;
            s.client = beat.id;
            s.version = version;
        });
        // Only a new program, version or connection changes what the front
        // end shows; the steady beat every few seconds does not call for a
        // refresh.
        if (changed) context.notify();
    }

    // The program shown said it closes; another one closing leaves it.
    void heard(const Closed& closed, std::int64_t now) {
        bool changed = false;
        update([&](Status& s) {
            if (s.client && *s.client != closed.id) return;
            changed = s.connection != ProgramPresence::closed || s.client != closed.id;
            s.client = closed.id;
            s.heard_at = now;
            s.connection = ProgramPresence::closed;
            connected_at.reset();
        });
        if (changed) context.notify();
    }

    void heard(const QsoLogged& fields, std::int64_t now) {
        if (heard_now(now, &fields.id)) context.notify();
        const auto first = std::find_if(adif_first.begin(), adif_first.end(), [&](const AdifFirst& a) {
            return a.id == fields.id && now - a.since <= kAdifWaitSeconds &&
                   (a.calls.empty() || names_call(a.calls, fields.call));
        });
        if (first != adif_first.end()) {
            const std::optional<std::string> adif = std::move(first->adif);
            adif_first.erase(first);
            if (adif) {
                const Spelling spelling{fields.call, fields.name, fields.comment};
                store_contacts(*adif, &spelling);
            }
            return;
        }
        if (awaited.size() == kAwaitedMost) awaited.erase(awaited.begin());
        awaited.push_back({fields, now});
    }

    void heard(const LoggedAdif& logged, std::int64_t now) {
        if (heard_now(now, &logged.id)) context.notify();
        // The fields of the same contact: the same program and call. A text
        // whose calls cannot be read takes the program's oldest.
        AdifSummary summary = summarize_adif(logged.adif);
        const auto fields = std::find_if(awaited.begin(), awaited.end(), [&](const Awaited& a) {
            return a.fields.id == logged.id && (summary.calls.empty() || names_call(summary.calls, a.fields.call));
        });
        store_expired_adif(now);
        // The fields carry in UTF-8 the letters that the program's ADIF text
        // wrote as "?": WSJT-X writes it in ISO-8859-1, so a name in Polish
        // or Cyrillic letters, whose text is then plain ASCII, comes only
        // from them.
        if (fields != awaited.end()) {
            const Spelling spelling{fields->fields.call, fields->fields.name, fields->fields.comment};
            awaited.erase(fields);
            store_contacts(logged.adif, &spelling);
            return;
        }
        if (adif_first.size() == kAwaitedMost) {
            if (adif_first.front().adif) store_contacts(*adif_first.front().adif, nullptr);
            adif_first.erase(adif_first.begin());
        }
        // A text with a "?" in a name or comment waits a moment for the
        // fields that follow it; any other is stored at once.
        std::optional<std::string> waiting;
        if (summary.questioned) waiting = logged.adif;
        adif_first.push_back({logged.id, std::move(summary.calls), now, std::move(waiting)});
        if (!summary.questioned) store_contacts(logged.adif, nullptr);
    }

    void store_contacts(const std::string& adif, const Spelling* spelling) {
        LoggedContacts done;
        std::optional<ListenerText> failure;
        try {
            store::Store store = context.open_store();
            wsjtx_logged_adif_to_qso(store, adif, context.live_keys, done, spelling);
        } catch (...) {
            failure = ListenerText::made(failure_text());
        }
        update([&](Status& s) {
            // Contacts stored before a failing one are in the log, so they
            // are counted too.
            s.logged += static_cast<std::uint32_t>(done.stored.size());
            s.duplicates += done.duplicates;
            if (!done.stored.empty()) s.last = done.stored.back();
            s.error = failure;
        });
        context.notify();
    }

    // The texts whose fields did not come in time are stored as they are.
    void store_expired_adif(std::int64_t now) {
        std::vector<std::string> due;
        std::erase_if(adif_first, [&](AdifFirst& a) {
            // A text already stored stays as long as its fields may still
            // match it, so that fields coming at the last moment find it.
            if (a.adif ? now - a.since < kAdifWaitSeconds : now - a.since <= kAdifWaitSeconds) return false;
            if (a.adif) due.push_back(std::move(*a.adif));
            return true;
        });
        for (const std::string& adif : due) store_contacts(adif, nullptr);
    }

    // A datagram of these programs that came to another address of this
    // computer: counted, with its sender, so the status can tell the
    // operator to send it to the group. Only a change of sender calls for a
    // refresh.
    void refused(ByteView datagram, const sockaddr_in& from) {
        try {
            parse_wsjtx_datagram(datagram);
        } catch (const Error&) {
            return;  // not one of these programs
        }
        const std::string sender = dotted(from.sin_addr);
        bool changed = false;
        update([&](Status& s) {
            ++s.refused;
            changed = s.refused_from != sender;
            s.refused_from = sender;
        });
        if (changed) context.notify();
    }

    // A contact whose ADIF text did not come in time is not in the log: the
    // status says what the program must be told. A text whose fields did
    // not come is stored as it is. A program silent too long is no longer
    // connected. Nothing is judged while a datagram waits to be read, as it
    // may be the one awaited.
    void judge_waits() {
        const std::int64_t now = context.clock->now().seconds;
        if (connected_at && now - *connected_at >= kSilentAfterSeconds) {
            connected_at.reset();
            bool changed = false;
            update([&](Status& s) {
                changed = s.connection == ProgramPresence::connected;
                if (changed) s.connection = ProgramPresence::silent;
            });
            if (changed) context.notify();
        }
        const bool adif_due = std::any_of(adif_first.begin(), adif_first.end(), [&](const AdifFirst& a) {
            return a.adif && now - a.since >= kAdifWaitSeconds;
        });
        const bool fields_due = !awaited.empty() && now - awaited.front().since >= kAdifWaitSeconds;
        if (!adif_due && !fields_due) return;
        char byte;
        if (::recv(socket.fd(), &byte, 1, MSG_PEEK | MSG_DONTWAIT) >= 0) return;
        if (adif_due) store_expired_adif(now);
        if (!fields_due) return;
        // The status shows one: the last of those whose time is up.
        const auto due = std::find_if(awaited.begin(), awaited.end(),
                                      [&](const Awaited& a) { return now - a.since < kAdifWaitSeconds; });
        const Awaited lost = std::move(*std::prev(due));
        awaited.erase(awaited.begin(), due);
        update([&](Status& s) {
            s.client = lost.fields.id;
            s.error = ListenerText::no_logged_adif(lost.fields.id, lost.fields.call);
        });
        context.notify();
    }

    // Interfaces come and go (a laptop joins a network after the program
    // started): the group is joined on each new one.
    void watch_interfaces(bool told, std::chrono::steady_clock::time_point& looked) {
        if (!memberships) return;
        const auto now = std::chrono::steady_clock::now();
        if (!told && now - looked < kRescanEvery) return;
        if (told) drain(links.fd());
        memberships->refresh();
        looked = now;
    }

    void receive(std::vector<std::uint8_t>& buffer) {
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))];
        sockaddr_in from{};
        iovec part{buffer.data(), buffer.size()};
        msghdr header{};
        header.msg_name = &from;
        header.msg_namelen = sizeof from;
        header.msg_iov = &part;
        header.msg_iovlen = 1;
        header.msg_control = control;
        header.msg_controllen = sizeof control;
        const ssize_t got = recvmsg(socket.fd(), &header, MSG_TRUNC | MSG_DONTWAIT);
        if (got < 0) return;  // a datagram the system dropped
        const bool whole = static_cast<std::size_t>(got) <= buffer.size();
        const ByteView datagram(buffer.data(), whole ? static_cast<std::size_t>(got) : 0);
        if (group && !heard_address(header, group->s_addr)) {
            if (whole) refused(datagram, from);
            return;
        }
        if (!whole) {
            ++*unreadable;
            return;
        }
        WsjtxMessage message;
        try {
            message = parse_wsjtx_datagram(datagram);
        } catch (const Error&) {
            ++*unreadable;
            return;
        }
        const std::int64_t now = context.clock->now().seconds;
        std::visit([&](const auto& m) { heard(m, now); }, message);
    }

    void run() {
        std::vector<std::uint8_t> buffer(kDatagramBuffer, 0);
        // Interfaces that came up between the socket's opening and now.
        auto looked = std::chrono::steady_clock::now();
        if (memberships) memberships->refresh();
        while (!stopping()) {
            judge_waits();
            pollfd waits[2] = {{socket.fd(), POLLIN, 0}, {links.fd(), POLLIN, 0}};
            const nfds_t count = memberships && links.fd() >= 0 ? 2 : 1;
            const int ready = ::poll(waits, count, kWaitSliceMs);
            watch_interfaces(ready > 0 && count == 2 && waits[1].revents != 0, looked);
            if (ready > 0 && (waits[0].revents & POLLIN)) receive(buffer);
        }
        // A text still waiting for its fields is not lost with the listener.
        for (AdifFirst& a : adif_first)
            if (a.adif) store_contacts(*a.adif, nullptr);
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

namespace {

struct Opened {
    UdpSocket socket;
    std::optional<in_addr> group;
};

// The socket, or what the status shows of why there is none. Bound with
// address reuse: to 127.0.0.1 when the group text (trimmed) is empty, else
// to every address with the group joined on every interface that can carry
// it at that moment (loopback included), so that a program sending to
// 127.0.0.1 is heard beside the group. None such is no failure: the
// listener's thread joins the group on each interface as it comes. The
// listener takes only what came to the group or to a loopback address: a
// unicast sender elsewhere on the network cannot log contacts, and is
// counted in the status with its address. Port 0 lets the system choose.
std::expected<Opened, ListenerText> open_socket(const Preferences& preferences) {
    const auto group = read_group(preferences.multicast);
    if (!group) return std::unexpected(group.error());
    UdpSocket socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (socket.fd() < 0) return std::unexpected(ListenerText::system(errno));
    const auto set = [&](int level, int name, const auto& value) {
        return setsockopt(socket.fd(), level, name, &value, sizeof value) == 0;
    };
    const int on = 1;
    const int off = 0;
    if (!set(SOL_SOCKET, SO_REUSEADDR, on)) return std::unexpected(ListenerText::system(errno));

    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(preferences.port);
    address.sin_addr.s_addr = *group ? htonl(INADDR_ANY) : htonl(INADDR_LOOPBACK);
    if (bind(socket.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return std::unexpected(ListenerText::cannot_listen(preferences.port, errno));

    // Only the groups this socket joined, not those of other sockets.
    if (*group && !(set(IPPROTO_IP, IP_MULTICAST_ALL, off) && set(IPPROTO_IP, IP_PKTINFO, on)))
        return std::unexpected(ListenerText::system(errno));
    // Where no interface can carry the group yet, the socket hears loopback
    // and the thread joins the group as interfaces come.
    if (*group) Memberships(socket.fd(), **group).refresh();
    return Opened{std::move(socket), *group};
}

}  // namespace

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
    const auto show = [&](const std::optional<ListenerText>& failure) {
        try {
            status.with([&](Status& s) {
                s = Status{};
                s.listening = !failure;
                s.error = failure;
            });
        } catch (const Error&) {
        }
    };
    auto opened = open_socket(preferences);
    if (!opened) {
        show(opened.error());
        throw opened.error().error();
    }
    ListenerHandle handle;
    handle.port = opened->socket.port();
    handle.stop = std::make_shared<std::atomic<bool>>(false);
    handle.unreadable = std::make_shared<std::atomic<std::uint64_t>>(0);
    show(std::nullopt);
    const std::optional<in_addr> group = opened->group;
    auto body = std::make_shared<Thread>(Thread{std::move(opened->socket),
                                                handle.stop,
                                                handle.unreadable,
                                                &status,
                                                std::move(context),
                                                group,
                                                group ? link_notices() : Descriptor(),
                                                {},
                                                {},
                                                {},
                                                {}});
    if (group) body->memberships.emplace(body->socket.fd(), *group);
    try {
        handle.thread = spawn_named("korvale-wsjtx", [body] { body->run(); });
    } catch (const std::system_error& e) {
        show(ListenerText::made(e.what()));
        throw Error(e.what());
    }
    return handle;
}

}  // namespace korvale::wsjtx
