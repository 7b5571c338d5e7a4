// The framing inside every peer-to-peer pipe: a side that has nothing to
// send keeps the pipe alive with empty data frames, which every reader
// drops without a sign.
#include "network/p2p_framing.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <array>
#include <chrono>
#include <string>

#include "base/error.hpp"

namespace korvale::network {
namespace {

using namespace std::chrono_literals;

// Reads exactly n bytes of the raw pipe, waiting at most 10 s for each.
Bytes read_raw(int fd, std::size_t n) {
    Bytes out(n);
    for (std::size_t got = 0; got < n;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 10'000) != 1) throw Error("nothing came");
        const ssize_t r = ::recv(fd, out.data() + got, n - got, 0);
        if (r <= 0) throw Error("the pipe ended");
        got += static_cast<std::size_t>(r);
    }
    return out;
}

TEST(Framing, AQuietSideSendsKeepAlivesThatReadersDrop) {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    Socket raw(fds[1]);
    FramedStream quiet(Socket(fds[0]), 20ms);
    // Nothing written, and yet frames come: each an empty data frame.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(read_raw(raw.fd(), 5), (Bytes{4, 0, 0, 0, 0})) << i;

    // The reader every korvale version runs takes them and hands on only
    // what was written, however many came before it.
    FramedStream reader(std::move(raw), 1h);
    for (int i = 0; i < 3; ++i) {
        const std::string sent = "data " + std::to_string(i);
        ASSERT_EQ(quiet.write(as_bytes(sent)), sent.size());
        std::array<std::uint8_t, 64> got{};
        const std::size_t n = reader.read(got);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(got.data()), n), sent);
    }
}

}  // namespace
}  // namespace korvale::network
