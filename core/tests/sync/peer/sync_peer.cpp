// The other device of the sync tests that kill a round: a process of its own
// with its own data folder and identity (in the Secret Service the tests run
// under), running one sync round:
//   sync_peer answer <folder> [options]        prints "listening <port>", answers one caller
//   sync_peer dial <folder> <port> <peer device> [options]
// Options: --kill-after N --kill-delay US: the process kills itself with
// SIGKILL US microseconds after its connection has carried more than N
// bytes, wherever the round then is. A round that ends first prints
// "ok hash=<state hash> wire=<bytes carried>"; a failure "error: <full text>".
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/error.hpp"
#include "logbooks/apply.hpp"
#include "logbooks/store.hpp"
#include "network/tcp.hpp"
#include "support/peer_program.hpp"
#include "sync/answer.hpp"
#include "sync/round.hpp"

using namespace korvale;
using namespace std::chrono_literals;

namespace {

struct Kill {
    std::optional<std::size_t> after;
    long delay_us = 0;
};

// Counts what the connection carries into a counter that outlives it (the
// session drops the stream) and arms the kill once past the mark.
class KillingStream final : public network::SessionStream {
public:
    KillingStream(std::unique_ptr<network::SessionStream> inner, const Kill& kill, std::size_t& carried)
        : inner_(std::move(inner)), kill_(kill), carried_(carried) {}
    std::size_t read(std::span<std::uint8_t> buffer) override { return count(inner_->read(buffer)); }
    std::size_t write(ByteView bytes) override { return count(inner_->write(bytes)); }
    void flush() override { inner_->flush(); }
    void extend_stream_deadline(network::Instant instant) override { inner_->extend_stream_deadline(instant); }
    void set_stream_deadline(network::Instant instant) override { inner_->set_stream_deadline(instant); }

private:
    std::size_t count(std::size_t n) {
        carried_ += n;
        if (kill_.after && !armed_ && carried_ > *kill_.after) {
            armed_ = true;
            std::thread([delay = kill_.delay_us] {
                std::this_thread::sleep_for(std::chrono::microseconds(delay));
                ::kill(::getpid(), SIGKILL);
            }).detach();
        }
        return n;
    }
    std::unique_ptr<network::SessionStream> inner_;
    Kill kill_;
    std::size_t& carried_;
    bool armed_ = false;
};

int run(const std::vector<std::string>& args) {
    if (args.size() < 2) throw Error("usage: sync_peer answer|dial <folder> ...");
    const std::string& command = args[0];
    Kill kill;
    std::vector<std::string> rest;
    for (std::size_t i = 2; i < args.size(); ++i) {
        const std::string& a = args[i];
        const auto value = [&] { return testing_support::option_value(args, i); };
        if (a == "--kill-after")
            kill.after = std::stoull(value());
        else if (a == "--kill-delay")
            kill.delay_us = std::stol(value());
        else
            rest.push_back(a);
    }
    store::Store s = logbooks::open_store(args[1], platform::system_identity_store());
    std::size_t carried = 0;
    const auto watched = [&](std::unique_ptr<network::SessionStream> inner) {
        return std::make_unique<KillingStream>(std::move(inner), kill, carried);
    };
    if (command == "answer") {
        network::Socket listener = network::listen_tcp("127.0.0.1:0");
        std::cout << "listening " << network::local_port(listener) << std::endl;
        auto accepted = network::accept_tcp(listener, 60s);
        if (!accepted) throw Error("no caller");
        sync::respond_session(s,
                              watched(std::make_unique<network::PrefixedTcpSession>(
                                  network::read_first_frame_route(std::move(*accepted)))),
                              {});
    } else if (command == "dial") {
        if (rest.size() != 2) throw Error("dial needs a port and the peer's device");
        const auto peer = parse_uuid(rest[1]);
        if (!peer) throw Error(peer.error());
        const std::string address = "127.0.0.1:" + rest[0];
        sync::sync_with_peer(s, *peer, address, sync::TransportKind::direct_tcp,
                             [&] { return watched(network::dial_tcp_sync(address)); });
    } else {
        throw Error("unknown command " + command);
    }
    std::cout << "ok hash=" << logbooks::sync_state_hash(s) << " wire=" << carried << std::endl;
    return 0;
}

}  // namespace

int main(int argc, char** argv) { return testing_support::peer_main(argc, argv, run); }
