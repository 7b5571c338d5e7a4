#pragma once
// The WSJT-X listener of one logbook: a UDP socket on loopback (or joined
// to a multicast group) and the thread "korvale-wsjtx" that reads its
// datagrams, keeps the status up to date and stores the contacts logged.
// A contact a program announces as logged whose ADIF text does not follow
// (JTDX without "Send logged QSO ADIF data") is reported in the status, and
// so is a program that closed or fell silent.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <utility>

#include "base/threads.hpp"
#include "base/time.hpp"
#include "store/store.hpp"
#include "wsjtx/logged.hpp"
#include "wsjtx/settings.hpp"

namespace korvale::wsjtx {

inline constexpr std::size_t kDatagramBuffer = 65536;

class UdpSocket {
public:
    UdpSocket() = default;
    explicit UdpSocket(int fd) noexcept : fd_(fd) {}
    ~UdpSocket();
    UdpSocket(UdpSocket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UdpSocket& operator=(UdpSocket&& other) noexcept;
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;
    int fd() const noexcept { return fd_; }
    // The port the socket is bound to.
    std::uint16_t port() const;

private:
    int fd_ = -1;
};

// What the thread needs of its logbook.
struct ListenerContext {
    // A new store handle on the logbook, opened for one logged contact and
    // dropped after it.
    std::function<store::Store()> open_store;
    // The keys of the log's live contacts as of that handle, from the
    // session's contact cache; unset, every view is read from the store.
    LiveContactKeys live_keys;
    // The session's change notifier; called with no lock held.
    std::function<void()> notify;
    // The session's closed flag, which ends the thread as well.
    std::shared_ptr<const std::atomic<bool>> closed;
    const Clock* clock = &system_clock();
};

// The running listener, kept in the session's WSJT-X slot. Dropping it
// stops the thread.
struct ListenerHandle {
    ListenerHandle() = default;
    ListenerHandle(ListenerHandle&&) noexcept = default;
    ListenerHandle& operator=(ListenerHandle&& other) noexcept;
    ~ListenerHandle() { stop_and_join(); }

    std::shared_ptr<std::atomic<bool>> stop;
    std::thread thread;
    std::uint16_t port = 0;
    // Datagrams dropped because they could not be read.
    std::shared_ptr<std::atomic<std::uint64_t>> unreadable;
    // Looks the thread took at the contacts it waits for with no datagram
    // waiting to be read, each at the clock's time of that look: once two
    // more are counted, the thread has judged the waits at a time set
    // before.
    std::shared_ptr<std::atomic<std::uint64_t>> looks;
    // Sets the flag and waits for the thread (a tenth of a second at most,
    // plus a datagram being handled and the texts that waited for their
    // fields, which are stored then).
    void stop_and_join() noexcept;
};

// Opens the socket, resets the status with listening set and starts the
// thread. A start that fails leaves the reset status with its reason in
// `error` (read in the language of the moment), and throws it. The status must
// outlive the thread: whoever owns it stops the listener first.
ListenerHandle start_wsjtx_listener(const Preferences& preferences, Guarded<Status>& status, ListenerContext context);

}  // namespace korvale::wsjtx
