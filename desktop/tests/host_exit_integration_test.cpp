// A back end ends with every thread it started: fifty times, a
// korvale-desktop --browser-host on a logbook that listens on the local
// network is stopped while callers are in flight on its listener: one
// connected and silent, one part way through its first frame, and outside
// Noise initiators whose keys the logbook has never granted, one silent
// after the handshake and one sending a long message a byte at a time, as
// one more caller does before any handshake. The two that keep sending
// keep their session threads reading (and reading the clock for each
// read's timeout) while the host ends. Each time the host ends with status
// 0 and nothing from the sanitizers on its standard error: a session
// thread that outlived main would read through the clock and the locks
// that static destruction took away.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "crypto/keys.hpp"
#include "desktop_host.hpp"
#include "network/noise_session.hpp"
#include "network/tcp.hpp"
#include "store/support/temp_folder.hpp"

namespace korvale::shell {
namespace {

namespace fs = std::filesystem;
using testing::DesktopHost;
using testing::slurp;

class HostExit : public testing::HostTest {
protected:
    fs::path data() const { return dir_.path() / "data"; }
    fs::path errors() const { return dir_.path() / "stderr"; }

    store::testing::TempFolder dir_;
};

TEST_F(HostExit, StopsWithCallersInFlightFiftyTimesWithoutAReport) {
    {
        DesktopHost host(data(), errors());
        host.request(R"({"command":"init","name":"Shack","join_device":false,"logbook":"Field day"})");
    }
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        fs::remove(errors());
        DesktopHost host(data(), errors());
        const json::Value listening = host.request(R"({"command":"listen","port":0})");
        const json::Value* bound = listening.find("lan_address");
        ASSERT_TRUE(bound && bound->is_string());
        const std::string address = "127.0.0.1" + bound->as_string().substr(bound->as_string().rfind(':'));

        std::vector<network::Socket> callers;
        callers.push_back(network::connect_tcp(address));
        callers.push_back(network::connect_tcp(address));
        const std::uint8_t part_of_a_length[] = {0, 0};
        ASSERT_EQ(::send(callers.back().fd(), part_of_a_length, sizeof part_of_a_length, MSG_NOSIGNAL), 2);
        std::vector<network::NoiseSession> strangers;
        for (int i = 0; i < 2; ++i)
            strangers.push_back(network::dial_noise_session(network::dial_tcp_sync(address),
                                                            crypto::generate_secret_hex(), std::nullopt, ByteView{}));
        // Long messages announced, then sent a byte at a time until the
        // host is gone: a first frame, and a message after the handshake.
        const std::uint8_t announced[] = {0, 0, 0xff, 0xff};
        callers.push_back(network::connect_tcp(address));
        const int first_frame = callers.back().fd();
        network::SessionStream& message = *strangers.back().stream;
        ASSERT_EQ(::send(first_frame, announced, sizeof announced, MSG_NOSIGNAL), 4);
        ASSERT_EQ(message.write(ByteView(announced, sizeof announced)), sizeof announced);
        std::atomic<bool> ended = false;
        std::thread trickle([&] {
            const std::uint8_t byte = 0;
            try {
                for (std::size_t sent = 0; !ended.load() && sent < 0xff00; ++sent)
                    if (::send(first_frame, &byte, 1, MSG_NOSIGNAL) != 1 || message.write(ByteView(&byte, 1)) != 1)
                        break;
            } catch (const Error&) {
                // the host has gone
            }
        });

        const int status = host.stop();
        ended = true;
        trickle.join();
        EXPECT_EQ(status, 0);
        const std::string reported = slurp(errors());
        EXPECT_EQ(reported.find("runtime error"), std::string::npos) << reported;
        EXPECT_EQ(reported.find("Sanitizer"), std::string::npos) << reported;
        EXPECT_EQ(reported.find("still running"), std::string::npos) << reported;
    }
}

}  // namespace
}  // namespace korvale::shell
