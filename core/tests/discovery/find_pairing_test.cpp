// The joining side's search, against hand-made answers on loopback inside
// the test's own network namespace.
#include "discovery/find_pairing.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <array>
#include <functional>
#include <thread>

#include "base/messages.hpp"
#include "discovery/datagrams.hpp"
#include "support/error_of.hpp"
#include "support/network_namespace.hpp"
#include "support/samples.hpp"

namespace korvale::discovery {
namespace {

using testing_support::error_of;

using testing::address;

// Pads the number to twelve digits, so 7 ends in 000000000007 and the ids sort in the order of
// their numbers.
std::string uuid_with(int n) { return fmt::format("00000000-0000-4000-8000-{:012}", n); }

// Answers every probe arriving on its socket with the datagrams `answer`
// makes of the probe's nonce, sent from the sockets they name.
class Answerer {
public:
    using Answer = std::function<std::vector<std::pair<int, std::string>>(const std::string& nonce)>;
    // The thread starts last, once all the sockets it uses are bound, so a probe sent right after
    // construction finds its listener. A sender with port 0 gets a free port from the system.
    Answerer(std::string_view bind, std::vector<std::string_view> senders, Answer answer) {
        socket_ = bind_udp(address(bind), std::chrono::milliseconds(100));
        for (const auto s : senders) senders_.push_back(bind_udp(address(s), std::chrono::milliseconds(100)));
        thread_ = std::thread([this, answer = std::move(answer)] {
            std::array<std::uint8_t, 1024> buffer{};
            // The 100 ms receive timeout keeps the loop coming back to stop_; without it the
            // destructor could wait forever for a probe.
            while (!stop_) {
                const auto got = receive_datagram(socket_, buffer);
                if (!got) continue;
                // Counted before the answers go out, so a search that has received one can't see a
                // count that is too low.
                ++probes_;
                // Only the received bytes are parsed; the rest of the buffer may still hold an
                // earlier datagram.
                const auto probe = parse_pairing_probe(ByteView(buffer.data(), got->size));
                // The first value of each pair is an index into senders_, not a socket.
                for (const auto& [sender, datagram] : answer(probe.korvale_pairing))
                    send_datagram(senders_[sender], as_bytes(datagram), got->from);
            }
        });
    }
    // Asks the thread to stop and waits for it before the sockets and flags it uses are destroyed.
    ~Answerer() {
        stop_ = true;
        thread_.join();
    }
    int probes() const { return probes_; }

private:
    network::Socket socket_;
    std::vector<network::Socket> senders_;
    std::atomic<bool> stop_{false};
    std::atomic<int> probes_{0};
    std::thread thread_;
};

// Doubled braces are literal ones for fmt. The name is inserted without escaping, so it must not
// contain quotes or backslashes. The port is an int so that a test can write one that is too
// large.
std::string offer(const std::string& nonce, int device, std::string_view name, int port) {
    return fmt::format(R"({{"korvale_pairing":"{}","device":"{}","name":"{}","port":{}}})", nonce, uuid_with(device),
                       name, port);
}

class FindPairingTest : public testing_support::PrivateNetworkTest {};

TEST_F(FindPairingTest, KeepsOneEntryPerDeviceAndOnlyOffersThatAnswerThisProbe) {
    Answerer answerer("127.0.0.1:7356", {"127.0.0.2:0", "127.0.0.3:0"}, [](const std::string& nonce) {
        return std::vector<std::pair<int, std::string>>{
            {0, offer(nonce, 2, "second", 7355)},
            {0, offer(nonce, 1, "first", 7355)},
            {1, offer(nonce, 1, "first, later", 7400)},  // replaces the one before
            {0, offer("00000000-0000-4000-8000-000000000000", 3, "other probe", 7355)},
            {0, offer(nonce, 4, "no port", 0)},
            {0, offer(nonce, 5, std::string(257, 'n'), 7355)},
            {0, offer(nonce, 6, std::string(256, 'n'), 7355)},
            {0, offer(nonce, 7, "port too large", 65536)},
            {0, "not an offer"},
        };
    });
    EXPECT_EQ(find_pairing_offers(address("127.0.0.1:7356")),
              (std::vector<PairingHost>{{"first, later", "127.0.0.3:7400"},
                                        {"second", "127.0.0.2:7355"},
                                        {std::string(256, 'n'), "127.0.0.2:7355"}}));
    EXPECT_EQ(answerer.probes(), 1);
}

TEST_F(FindPairingTest, TakesAtMostThirtyTwoDevices) {
    Answerer answerer("127.0.0.1:7356", {"127.0.0.2:0"}, [](const std::string& nonce) {
        std::vector<std::pair<int, std::string>> out;
        // Sent in falling order so that the first 32 to answer differ from the 32 lowest ids.
        // Device 1 answers last and is left out; keeping the lowest ids would put "d1" in front.
        for (int d = 33; d >= 1; --d) out.push_back({0, offer(nonce, d, "d" + std::to_string(d), 7355)});
        return out;
    });
    const auto hosts = find_pairing_offers(address("127.0.0.1:7356"));
    ASSERT_EQ(hosts.size(), 32u);
    EXPECT_EQ(hosts.front().name, "d2");  // the first 32 to answer: 33 down to 2
    EXPECT_EQ(hosts.back().name, "d33");
}

TEST_F(FindPairingTest, ABroadcastProbeAlsoReachesThisComputer) {
    Answerer answerer("0.0.0.0:7356", {},
                      [](const std::string&) { return std::vector<std::pair<int, std::string>>{}; });
    EXPECT_TRUE(find_pairing_offers(address("255.255.255.255:7356")).empty());
    // Two probes arrive for a broadcast target, where the direct search above makes one. With no
    // offers the search ends in an empty list and not in an error.
    EXPECT_EQ(answerer.probes(), 2);
}

TEST(DiscoveryTarget, MustBeAnIpv4AddressWithAPort) {
    // Messages follow a setting that outlasts the test: 1 selects the English texts in the table.
    // It is set back to 0 below, where the same refusal is expected in Polish.
    set_message_language(1);
    struct Case {
        const char* text;
        std::string error;
    } cases[] = {
        {"255.255.255.255:7356", "no error"},
        {"192.0.2.1:1", "no error"},
        {"localhost:7356",
         "discovery target localhost:7356 must be an IP address with a port: invalid socket address syntax"},
        {"192.0.2.1", "discovery target 192.0.2.1 must be an IP address with a port: invalid socket address syntax"},
        {"192.0.2.1:65536",
         "discovery target 192.0.2.1:65536 must be an IP address with a port: invalid socket address syntax"},
        {"[::1]:7356", "local network discovery uses IPv4"},
    };
    // An IPv6 address with a port is well formed and so gets its own message, while a host name, a
    // missing port and port 65536 all count as bad syntax. No name is looked up, not even
    // localhost.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error = "no error";
        try {
            parse_discovery_target(c.text);
        } catch (const Error& e) {
            error = e.full_text();
        }
        EXPECT_EQ(error, c.error);
    }
    set_message_language(0);
    EXPECT_EQ(error_of([] { parse_discovery_target("[::1]:7356"); }), "wykrywanie w sieci lokalnej używa IPv4");
}

}  // namespace
}  // namespace korvale::discovery
