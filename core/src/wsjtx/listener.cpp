#include "wsjtx/listener.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <type_traits>
#include <vector>

#include <arpa/inet.h>
#include <ifaddrs.h>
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
// How long after a contact announced as fields its ADIF text may still come,
// and the other way round (the programs send both at once, in either
// order), in milliseconds.
constexpr std::int64_t kAdifWaitMs = 3000;
// How long after that wait the other half of a contact is still known as
// its own: fields coming later than the wait find their text stored, and a
// text coming later takes the fields that were reported as without it.
constexpr std::int64_t kRememberMs = 30'000;
// Contacts awaited at once; a sender that announces more drops the oldest.
constexpr std::size_t kAwaitedMost = 128;
// A program that sends out of several interfaces at once is heard once
// through each: the same datagram again this soon is that echo.
constexpr std::int64_t kEchoMs = 2000;
constexpr std::size_t kEchoesKept = 16;
// WSJT-X and JTDX send a heartbeat every 15 seconds and, while running,
// their status more often: three beats without a datagram mean the
// program is gone although it said nothing (it was killed, or the computer
// it runs on left the network).
constexpr std::int64_t kHeartbeatSeconds = 15;
constexpr std::int64_t kSilentAfterSeconds = 3 * kHeartbeatSeconds;
// The interfaces are looked at again this often besides when the system
// tells of a change, in case a notice was lost.
constexpr auto kRescanEvery = std::chrono::seconds(2);

// One record of a Logged ADIF text, as far as the pairing with its fields
// needs it.
struct AdifContact {
    std::string call;
    std::string name;
    std::string comment;
};

// What the pairing of a Logged ADIF text with its fields needs of it: its
// records (none when the text cannot be read), and whether a name or
// comment holds a "?" that the fields may spell as a letter.
struct AdifSummary {
    std::vector<AdifContact> records;
    bool readable = true;
    bool questioned = false;
};

AdifSummary summarize_adif(std::string_view adif) {
    AdifSummary summary;
    try {
        adif::read_adif_fields(adif, [&](std::size_t, std::span<const adif::Field> fields) {
            AdifContact record;
            for (const adif::Field& field : fields) {
                if (field.name == "CALL") record.call = text::trim(field.value);
                if (field.name == "NAME") record.name = text::trim(field.value);
                if (field.name == "COMMENT") record.comment = text::trim(field.value);
                if ((field.name == "NAME" || field.name == "COMMENT") &&
                    field.value.find('?') != std::string_view::npos)
                    summary.questioned = true;
            }
            summary.records.push_back(std::move(record));
        });
    } catch (const Error&) {
        summary = {};
        summary.readable = false;
    }
    return summary;
}

// Whether the text may be that of the contact with this call: one of its
// records names it, or none names a call (the text cannot be read).
bool fits_call(const AdifSummary& summary, std::string_view call) {
    const auto named = [](const AdifContact& r) { return !r.call.empty(); };
    if (std::none_of(summary.records.begin(), summary.records.end(), named)) return true;
    return std::any_of(summary.records.begin(), summary.records.end(),
                       [&](const AdifContact& r) { return text::ascii_iequals(r.call, call); });
}

// A text as the ADIF gave it is the fields' own, or theirs with "?" for
// the letters beyond ISO-8859-1.
bool same_text(std::string_view adif, std::string_view spelled) {
    spelled = text::trim(spelled);
    return adif == spelled || adif == latin1_form(spelled);
}

// Whether the fields tell the same name and comment as a record of the
// text: of two contacts with one call, each text takes its own fields.
bool agrees(const AdifSummary& summary, const QsoLogged& fields) {
    return std::any_of(summary.records.begin(), summary.records.end(), [&](const AdifContact& r) {
        return text::ascii_iequals(r.call, fields.call) && same_text(r.name, fields.name) &&
               same_text(r.comment, fields.comment);
    });
}

// The best of the candidates by rank (lower is better), the earliest of
// equal ones; end when none is a candidate.
template <class It, class Rank>
It best_of(It first, It last, Rank&& rank) {
    It best = last;
    int best_rank = 0;
    for (It it = first; it != last; ++it) {
        const std::optional<int> r = rank(*it);
        if (r && (best == last || *r < best_rank)) {
            best = it;
            best_rank = *r;
        }
    }
    return best;
}

std::int64_t milliseconds(UtcTime t) { return t.seconds * 1000 + static_cast<std::int64_t>(t.nanos / 1'000'000); }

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

// Why a socket could not be had: the system's code, and whether it was the
// binding (the port is taken) or anything before it.
struct SocketFault {
    int code = 0;
    bool binding = false;
};

// A socket bound with address reuse to this address. One for the group
// hears only the groups it joined and tells the address each datagram came
// to; both are set before it is bound, so that no datagram comes in
// without them.
std::expected<UdpSocket, SocketFault> bound_socket(const sockaddr_in& address, bool group) {
    UdpSocket socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (socket.fd() < 0) return std::unexpected(SocketFault{errno});
    const auto set = [&](int level, int name, int value) {
        return setsockopt(socket.fd(), level, name, &value, sizeof value) == 0;
    };
    if (!set(SOL_SOCKET, SO_REUSEADDR, 1) ||
        (group && !(set(IPPROTO_IP, IP_MULTICAST_ALL, 0) && set(IPPROTO_IP, IP_PKTINFO, 1))))
        return std::unexpected(SocketFault{errno});
    if (bind(socket.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return std::unexpected(SocketFault{errno, true});
    return socket;
}

// The group joined on every interface that can carry it: each one up with
// the multicast flag, and loopback whatever its flags say (it often lacks
// the flag, yet takes a membership by its index, and a program on this
// computer whose outgoing interface is loopback sends the group through
// it). One membership on the default interface would leave a program on
// this computer or one on the network unheard, whichever way the group is
// routed, and none at all before the network is up. The system allows one
// socket a few memberships only (20 by default: a computer with many
// virtual links for containers has more interfaces than that), so past
// them more sockets on the same port take the rest; each hears the group
// only through the interfaces it joined, so nothing is heard twice.
class Memberships {
public:
    Memberships(int primary, in_addr group) : group_(group) {
        members_.push_back(Member{primary, {}});
        fds_.push_back(primary);
    }
    Memberships(Memberships&&) noexcept = default;
    Memberships& operator=(Memberships&&) = delete;

    // Joins where it can and is not joined yet, and forgets interfaces gone.
    // An interface that refuses (the interface just gone, no socket to be
    // had) is tried again at the next look; whether the list of those
    // changed.
    bool refresh() {
        struct if_nameindex* names = if_nameindex();
        if (!names) return false;
        std::vector<unsigned> present;
        std::vector<std::string> refused;
        int reason = 0;
        for (const struct if_nameindex* i = names; i->if_index != 0 && i->if_name; ++i) {
            present.push_back(i->if_index);
            if (!carries_multicast(i->if_name) || joined(i->if_index)) continue;
            if (const int code = join(i->if_index)) {
                refused.emplace_back(i->if_name);
                reason = code;
            }
        }
        if_freenameindex(names);
        for (Member& m : members_)
            std::erase_if(m.joined, [&](unsigned index) {
                if (std::find(present.begin(), present.end(), index) != present.end()) return false;
                change(m.fd, IP_DROP_MEMBERSHIP, index);
                return true;
            });
        if (refused == refused_) return false;
        refused_ = std::move(refused);
        reason_ = reason;
        return true;
    }

    // Every socket, the first one first.
    const std::vector<int>& sockets() const { return fds_; }

    // Where the group could not be joined, and the system's reason for the
    // last of them.
    const std::vector<std::string>& refused() const { return refused_; }
    int reason() const { return reason_; }

private:
    struct Member {
        int fd;
        std::vector<unsigned> joined;
    };

    bool carries_multicast(const char* name) const {
        ifreq request{};
        std::strncpy(request.ifr_name, name, IFNAMSIZ - 1);
        if (::ioctl(members_.front().fd, SIOCGIFFLAGS, &request) != 0) return false;
        const auto flags = static_cast<unsigned>(request.ifr_flags);
        return (flags & IFF_UP) && (flags & (IFF_MULTICAST | IFF_LOOPBACK));
    }
    bool joined(unsigned index) const {
        return std::any_of(members_.begin(), members_.end(), [&](const Member& m) {
            return std::find(m.joined.begin(), m.joined.end(), index) != m.joined.end();
        });
    }
    // 0 when joined, else the system's reason.
    int join(unsigned index) {
        for (Member& m : members_) {
            // Already a member: joined by the socket's opening.
            if (change(m.fd, IP_ADD_MEMBERSHIP, index) || errno == EADDRINUSE) {
                m.joined.push_back(index);
                return 0;
            }
            if (errno != ENOBUFS) return errno;  // ENOBUFS: this socket holds all it may
        }
        UdpSocket more = another_socket();
        if (more.fd() < 0) return errno;
        if (!change(more.fd(), IP_ADD_MEMBERSHIP, index)) return errno;
        members_.push_back(Member{more.fd(), {index}});
        fds_.push_back(more.fd());
        more_.push_back(std::move(more));
        return 0;
    }
    bool change(int fd, int option, unsigned index) const {
        ip_mreqn membership{};
        membership.imr_multiaddr = group_;
        membership.imr_ifindex = static_cast<int>(index);
        return ::setsockopt(fd, IPPROTO_IP, option, &membership, sizeof membership) == 0;
    }
    // A socket as the first one: bound to every address and its port.
    UdpSocket another_socket() const {
        sockaddr_in address{};
        socklen_t size = sizeof address;
        if (getsockname(members_.front().fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) return UdpSocket();
        auto socket = bound_socket(address, true);
        if (!socket) {
            errno = socket.error().code;
            return UdpSocket();
        }
        return std::move(*socket);
    }

    in_addr group_;
    std::vector<Member> members_;
    std::vector<int> fds_;         // the members' sockets, kept as the loop reads them on every pass
    std::vector<UdpSocket> more_;  // the sockets past the first, owned here; the caller owns the first
    std::vector<std::string> refused_;
    int reason_ = 0;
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

// Where a datagram came to and through which interface; none where the
// socket is not told (bound to loopback alone).
std::optional<in_pktinfo> packet_info(const msghdr& header) {
    for (cmsghdr* c = CMSG_FIRSTHDR(&header); c; c = CMSG_NXTHDR(const_cast<msghdr*>(&header), c)) {
        if (c->cmsg_level != IPPROTO_IP || c->cmsg_type != IP_PKTINFO) continue;
        in_pktinfo info{};
        std::memcpy(&info, CMSG_DATA(c), sizeof info);
        return info;
    }
    return std::nullopt;
}

// Whether a datagram came to the group or to this machine's loopback
// address: with a group the socket is bound to every address, and a sender
// elsewhere on the network is heard only through the group.
bool heard_address(const std::optional<in_pktinfo>& info, in_addr_t group) {
    if (!info) return false;
    const in_addr_t to = info->ipi_addr.s_addr;
    return to == group || (ntohl(to) >> 24) == 127;
}

// The status heard a datagram of the program now; whether its connection
// changed.
bool mark_heard(Status& s, std::int64_t now) {
    s.heard_at = now;
    return std::exchange(s.connection, ProgramPresence::connected) != ProgramPresence::connected;
}

// Whether the address is one of this computer's own.
bool own_address(in_addr address) {
    if ((ntohl(address.s_addr) >> 24) == 127) return true;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool own = false;
    for (const ifaddrs* a = list; a && !own; a = a->ifa_next)
        if (a->ifa_addr && a->ifa_addr->sa_family == AF_INET)
            own = reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr.s_addr == address.s_addr;
    freeifaddrs(list);
    return own;
}

// The program that sent the message, empty for a kind that does not say.
std::string program_of(const WsjtxMessage& message) {
    return std::visit(
        [](const auto& m) -> std::string {
            if constexpr (requires { m.id; })
                return m.id;
            else
                return {};
        },
        message);
}

struct Thread {
    UdpSocket socket;
    std::shared_ptr<std::atomic<bool>> stop;
    std::shared_ptr<std::atomic<std::uint64_t>> unreadable;
    std::shared_ptr<std::atomic<std::uint64_t>> looks;
    Guarded<Status>* status;
    ListenerContext context;
    std::optional<in_addr> group;
    Descriptor links;
    std::optional<Memberships> memberships;

    // A contact a program announced as fields whose ADIF text has not come;
    // once reported as without it, kept a while for a text that comes late.
    struct Awaited {
        QsoLogged fields;
        std::int64_t since;
        bool reported = false;
    };
    std::vector<Awaited> awaited;
    // ADIF texts that came before their fields: the program, the text's
    // records, and when; and the text itself while it waits for the fields
    // to spell the letters its "?" may stand for. A text stored (at once, or
    // when its wait ended) stays a while so that its fields find it.
    struct AdifFirst {
        std::string id;
        AdifSummary summary;
        std::int64_t since;
        std::optional<std::string> adif;
    };
    std::vector<AdifFirst> adif_first;
    // The contacts' datagrams lately taken, for the echoes of a program that
    // sends out of several interfaces.
    struct Taken {
        Bytes datagram;
        std::int64_t at;
        in_addr_t source;
        int interface;
    };
    std::vector<Taken> taken;
    // The program of the datagram refused last.
    std::string refused_program;
    // The refused sender the status shows, kept here too so that neither
    // each refused datagram asks for this computer's addresses nor each
    // taken one locks the status.
    std::optional<std::string> refused_sender;
    bool refused_sender_local = false;
    // When the program was last heard while connected, as the status has it
    // (whole seconds).
    std::optional<std::int64_t> connected_at;

    // The socket's descriptor, for the listener without a group.
    int lone_fd = socket.fd();

    bool stopping() const { return stop->load() || (context.closed && context.closed->load()); }
    std::int64_t now_ms() const { return milliseconds(context.clock->now()); }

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

    void heard(const Other&, std::int64_t now, std::int64_t) {
        if (heard_now(now, nullptr)) context.notify();
    }

    void heard(const Heartbeat& beat, std::int64_t now, std::int64_t) {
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
    void heard(const Closed& closed, std::int64_t now, std::int64_t) {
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

    void heard(const QsoLogged& fields, std::int64_t now, std::int64_t ms) {
        if (heard_now(now, &fields.id)) context.notify();
        // The text of the same contact: the same program and call, its own
        // name and comment before a waiting text before one stored.
        const auto first = best_of(adif_first.begin(), adif_first.end(), [&](const AdifFirst& a) -> std::optional<int> {
            if (a.id != fields.id || !fits_call(a.summary, fields.call)) return std::nullopt;
            return (agrees(a.summary, fields) ? 0 : 2) + (a.adif ? 0 : 1);
        });
        if (first != adif_first.end()) {
            const std::optional<std::string> adif = std::move(first->adif);
            const bool readable = first->summary.readable;
            adif_first.erase(first);
            if (adif) {
                const Spelling spelling{fields.call, fields.name, fields.comment};
                store_contacts(*adif, &spelling, fields.id, readable);
            }
            return;
        }
        if (awaited.size() == kAwaitedMost) awaited.erase(awaited.begin());
        awaited.push_back({fields, ms});
    }

    void heard(const LoggedAdif& logged, std::int64_t now, std::int64_t ms) {
        if (heard_now(now, &logged.id)) context.notify();
        // The fields of the same contact: the same program and call, its own
        // name and comment first. A text whose calls cannot be read takes
        // the program's oldest not yet told as lost: one told is likely
        // another contact's, whose call the error would then name.
        AdifSummary summary = summarize_adif(logged.adif);
        const auto fields = best_of(awaited.begin(), awaited.end(), [&](const Awaited& a) -> std::optional<int> {
            if (a.fields.id != logged.id || !fits_call(summary, a.fields.call)) return std::nullopt;
            if (!summary.readable && a.reported) return std::nullopt;
            return (agrees(summary, a.fields) ? 0 : 2) + (a.reported ? 1 : 0);
        });
        store_expired_adif(ms);
        // The fields carry in UTF-8 the letters that the program's ADIF text
        // wrote as "?": WSJT-X writes it in ISO-8859-1, so a name in Polish
        // or Cyrillic letters, whose text is then plain ASCII, comes only
        // from them.
        if (fields != awaited.end()) {
            const Spelling spelling{fields->fields.call, fields->fields.name, fields->fields.comment};
            awaited.erase(fields);
            store_contacts(logged.adif, &spelling, logged.id, summary.readable);
            return;
        }
        if (adif_first.size() == kAwaitedMost) {
            AdifFirst& oldest = adif_first.front();
            if (oldest.adif) store_contacts(*oldest.adif, nullptr, oldest.id, oldest.summary.readable);
            adif_first.erase(adif_first.begin());
        }
        // A text that cannot be read is stored (and fails) at once and is
        // never kept as one stored: with no call to match, it would take
        // the fields of any later contact of the program.
        if (!summary.readable) {
            store_contacts(logged.adif, nullptr, logged.id, false);
            return;
        }
        // A text with a "?" in a name or comment waits a moment for the
        // fields that follow it; any other is stored at once.
        const bool questioned = summary.questioned;
        std::optional<std::string> waiting;
        if (questioned) waiting = logged.adif;
        adif_first.push_back({logged.id, std::move(summary), ms, std::move(waiting)});
        if (!questioned) store_contacts(logged.adif, nullptr, logged.id, true);
    }

    // A text that cannot be read is not in the log, and the status says so
    // in words, with the reader's reason after them.
    void store_contacts(const std::string& adif, const Spelling* spelling, const std::string& id, bool readable) {
        LoggedContacts done;
        std::optional<ListenerText> failure;
        try {
            store::Store store = context.open_store();
            wsjtx_logged_adif_to_qso(store, adif, context.live_keys, done, spelling);
        } catch (...) {
            failure =
                readable ? ListenerText::made(failure_text())
                         : ListenerText::unreadable_adif(id, spelling ? spelling->call : std::string(), failure_text());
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

    // The texts whose fields did not come in time are stored as they are,
    // and stay known a while as stored.
    void store_expired_adif(std::int64_t ms) {
        std::vector<std::pair<std::string, std::string>> due;
        std::erase_if(adif_first, [&](AdifFirst& a) {
            if (a.adif) {
                if (ms - a.since < kAdifWaitMs) return false;
                due.emplace_back(a.id, std::move(*a.adif));
                a.adif.reset();
            }
            return ms - a.since >= kAdifWaitMs + kRememberMs;
        });
        for (const auto& [id, adif] : due) store_contacts(adif, nullptr, id, true);
    }

    // Echoes of a datagram already taken: the same bytes again within a
    // moment, through another interface or from another address of the
    // sender (the program sends out of two interfaces). The same bytes
    // again as they came before are the program sending it again, which
    // the duplicate check tells. Only the contacts' datagrams are looked
    // at; others change nothing when repeated.
    bool echo(ByteView datagram, std::int64_t ms, in_addr_t source, int interface) {
        std::erase_if(taken, [&](const Taken& t) { return ms - t.at >= kEchoMs; });
        const bool seen = std::any_of(taken.begin(), taken.end(), [&](const Taken& t) {
            return (t.source != source || t.interface != interface) &&
                   std::equal(t.datagram.begin(), t.datagram.end(), datagram.begin(), datagram.end());
        });
        if (seen) return true;
        if (taken.size() == kEchoesKept) taken.erase(taken.begin());
        taken.push_back({Bytes(datagram.begin(), datagram.end()), ms, source, interface});
        return false;
    }

    // A datagram of these programs that came to another address of this
    // computer: counted, with its sender, so the status can tell the
    // operator to send it to the group. Only a change of sender calls for a
    // refresh.
    void refused(ByteView datagram, const sockaddr_in& from) {
        std::string program;
        try {
            program = program_of(parse_wsjtx_datagram(datagram));
        } catch (const Error&) {
            return;  // not one of these programs
        }
        const std::string sender = dotted(from.sin_addr);
        if (refused_sender != sender) {
            refused_sender_local = own_address(from.sin_addr);
            refused_sender = sender;
        }
        const bool local = refused_sender_local;
        refused_program = std::move(program);
        bool changed = false;
        update([&](Status& s) {
            ++s.refused;
            changed = s.refused_from != sender;
            s.refused_from = sender;
            s.refused_local = local;
        });
        if (changed) context.notify();
    }

    // The sender refused before is heard as it should be now: the status
    // no longer tells what to set there. A sender elsewhere is known by its
    // address; a program on this computer by its name, as all of them share
    // its addresses and it may be heard from another one (127.0.0.1).
    void accepted(const sockaddr_in& from, const WsjtxMessage& message) {
        if (!refused_sender) return;
        const bool right = refused_sender_local ? program_of(message) == refused_program && own_address(from.sin_addr)
                                                : *refused_sender == dotted(from.sin_addr);
        if (!right) return;
        refused_sender.reset();
        refused_sender_local = false;
        update([&](Status& s) {
            s.refused = 0;
            s.refused_from.reset();
            s.refused_local = false;
        });
        context.notify();
    }

    // The group could not be joined on some interfaces, or now can be; the
    // first look shows what the opening found as well.
    void show_memberships(bool first = false) {
        if (!memberships->refresh() && !(first && !memberships->refused().empty())) return;
        std::optional<ListenerText> shown;
        if (!memberships->refused().empty()) {
            std::string names;
            for (const std::string& name : memberships->refused()) names += (names.empty() ? "" : ", ") + name;
            shown = ListenerText::not_joined(dotted(*group), std::move(names), memberships->reason());
        }
        update([&](Status& s) { s.not_joined = shown; });
        context.notify();
    }

    // The sockets to read: those of the memberships, or the one bound to
    // loopback.
    std::span<const int> sockets() const {
        if (memberships) return memberships->sockets();
        return {&lone_fd, 1};
    }

    // Whether a datagram waits to be read on any socket.
    bool pending() const {
        char byte;
        for (const int fd : sockets())
            if (::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) >= 0) return true;
        return false;
    }

    // A contact whose ADIF text did not come in time is not in the log: the
    // status says what the program must be told. A text whose fields did
    // not come is stored as it is. A program silent too long is no longer
    // connected. Nothing is judged while a datagram waits to be read, as it
    // may be the one awaited.
    void judge_waits() {
        if (pending()) return;
        const std::int64_t ms = now_ms();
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
        store_expired_adif(ms);
        std::erase_if(awaited,
                      [&](const Awaited& a) { return a.reported && ms - a.since >= kAdifWaitMs + kRememberMs; });
        // The status shows one: the last of those whose time is up.
        const Awaited* lost = nullptr;
        for (Awaited& a : awaited)
            if (!a.reported && ms - a.since >= kAdifWaitMs) {
                a.reported = true;
                lost = &a;
            }
        if (lost) {
            const QsoLogged fields = lost->fields;
            update([&](Status& s) {
                s.client = fields.id;
                s.error = ListenerText::no_logged_adif(fields.id, fields.call);
            });
            context.notify();
        }
        ++*looks;
    }

    // Interfaces come and go (a laptop joins a network after the program
    // started): the group is joined on each new one.
    void watch_interfaces(bool told, std::chrono::steady_clock::time_point& looked) {
        if (!memberships) return;
        const auto now = std::chrono::steady_clock::now();
        if (!told && now - looked < kRescanEvery) return;
        if (told) drain(links.fd());
        show_memberships();
        looked = now;
    }

    void receive(int fd, std::vector<std::uint8_t>& buffer) {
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
        const ssize_t got = recvmsg(fd, &header, MSG_TRUNC | MSG_DONTWAIT);
        if (got < 0) return;  // a datagram the system dropped
        const bool whole = static_cast<std::size_t>(got) <= buffer.size();
        const ByteView datagram(buffer.data(), whole ? static_cast<std::size_t>(got) : 0);
        const std::optional<in_pktinfo> info = packet_info(header);
        if (group && !heard_address(info, group->s_addr)) {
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
        const UtcTime time = context.clock->now();
        const std::int64_t ms = milliseconds(time);
        const bool contact = std::holds_alternative<LoggedAdif>(message) || std::holds_alternative<QsoLogged>(message);
        if (contact && echo(datagram, ms, from.sin_addr.s_addr, info ? info->ipi_ifindex : 0)) return;
        if (group) accepted(from, message);
        std::visit([&](const auto& m) { heard(m, time.seconds, ms); }, message);
    }

    void run() {
        std::vector<std::uint8_t> buffer(kDatagramBuffer, 0);
        // Interfaces that came up between the socket's opening and now.
        auto looked = std::chrono::steady_clock::now();
        if (memberships) show_memberships(true);
        std::vector<pollfd> waits;
        while (!stopping()) {
            judge_waits();
            const std::span<const int> fds = sockets();
            waits.clear();
            for (const int fd : fds) waits.push_back({fd, POLLIN, 0});
            const bool notices = memberships && links.fd() >= 0;
            if (notices) waits.push_back({links.fd(), POLLIN, 0});
            const int ready = ::poll(waits.data(), waits.size(), kWaitSliceMs);
            watch_interfaces(ready > 0 && notices && waits.back().revents != 0, looked);
            if (ready <= 0) continue;
            for (std::size_t i = 0; i < fds.size(); ++i)
                if (waits[i].revents & POLLIN) receive(fds[i], buffer);
        }
        // A text still waiting for its fields is not lost with the listener.
        for (AdifFirst& a : adif_first)
            if (a.adif) store_contacts(*a.adif, nullptr, a.id, a.summary.readable);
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
    // Those made at the opening, which the thread goes on with.
    std::optional<Memberships> memberships;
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
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(preferences.port);
    address.sin_addr.s_addr = *group ? htonl(INADDR_ANY) : htonl(INADDR_LOOPBACK);
    auto socket = bound_socket(address, group->has_value());
    if (!socket)
        return std::unexpected(socket.error().binding
                                   ? ListenerText::cannot_listen(preferences.port, socket.error().code)
                                   : ListenerText::system(socket.error().code));
    // Where no interface can carry the group yet, the socket hears loopback
    // and the thread joins the group as interfaces come.
    std::optional<Memberships> memberships;
    if (*group) {
        memberships.emplace(socket->fd(), **group);
        memberships->refresh();
    }
    return Opened{std::move(*socket), *group, std::move(memberships)};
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
        looks = std::move(other.looks);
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
    handle.looks = std::make_shared<std::atomic<std::uint64_t>>(0);
    show(std::nullopt);
    const std::optional<in_addr> group = opened->group;
    auto body = std::make_shared<Thread>(Thread{std::move(opened->socket),
                                                handle.stop,
                                                handle.unreadable,
                                                handle.looks,
                                                &status,
                                                std::move(context),
                                                group,
                                                group ? link_notices() : Descriptor(),
                                                std::move(opened->memberships),
                                                {},
                                                {},
                                                {},
                                                {},
                                                {},
                                                {},
                                                {}});
    try {
        handle.thread = spawn_named("korvale-wsjtx", [body] { body->run(); });
    } catch (const std::system_error& e) {
        show(ListenerText::made(e.what()));
        throw Error(e.what());
    }
    return handle;
}

}  // namespace korvale::wsjtx
