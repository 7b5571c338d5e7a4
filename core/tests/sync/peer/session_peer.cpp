// The other device of the session tests, a process of its own with its own
// data folder and identity (in the Secret Service the tests run under):
//   session_peer init <folder>                 found a logbook; prints its transport key
//   session_peer respond <folder> [options]      prints "listening <port>", answers one caller
//   session_peer dial <folder> <port> [--expect KEY] [--route] [options]
// Options: --prologue TEXT, --language pl|en, --alter N / --truncate N (the
// N-th handshake frame this side writes, from 1, leaves with one bit flipped
// or one byte short). A session that completes carries "ping" and "pong".
// The last line of output is "ok ..." or "error: <full text>".
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "base/encoding.hpp"
#include "base/error.hpp"
#include "base/messages.hpp"
#include "crypto/identity.hpp"
#include "logbooks/store.hpp"
#include "network/frames.hpp"
#include "network/noise_session.hpp"
#include "network/support/frame_faults.hpp"
#include "network/tcp.hpp"
#include "store/store.hpp"
#include "support/peer_program.hpp"

using namespace korvale;
using namespace std::chrono_literals;

namespace {

struct Options {
    std::string prologue{network::kPrologue};
    std::optional<std::string> expect;
    bool route = false;
    int alter = 0;
    int truncate = 0;
};

struct Device {
    crypto::PublicIdentity identity;
    crypto::IdentitySecrets secrets;
    Uuid collection;
};

Device load_device(const std::filesystem::path& folder) {
    auto storage = platform::system_identity_store();
    store::Store s = logbooks::open_store(folder, storage);
    Device d;
    d.identity = store::load_identity(s.connection);
    d.secrets = crypto::load_identity_secrets(*storage, d.identity.secret_id);
    d.collection = store::load_context(s.connection).collection;
    return d;
}

std::unique_ptr<network::SessionStream> with_faults(std::unique_ptr<network::SessionStream> s, const Options& o) {
    if (o.alter == 0 && o.truncate == 0) return s;
    // The frame the options name leaves with one bit flipped or one byte short.
    return std::make_unique<testing_support::FrameEditStream>(std::move(s), [o](int index, Bytes frame) {
        if (index == o.alter) frame[frame.size() / 2] ^= 0x10;
        if (index == o.truncate) frame.pop_back();
        return std::vector<Bytes>{std::move(frame)};
    });
}

void report(const network::NoiseSession& session, const std::string& extra) {
    std::cout << "ok peer=" << session.peer_key << " binding=" << hex_encode(session.binding) << extra << std::endl;
}

int run(const std::vector<std::string>& args) {
    if (args.size() < 2) throw Error("usage: session_peer init|respond|dial <folder> ...");
    const std::string& command = args[0];
    const std::filesystem::path folder = args[1];
    Options o;
    std::vector<std::string> rest;
    for (std::size_t i = 2; i < args.size(); ++i) {
        const std::string& a = args[i];
        const auto value = [&] { return testing_support::option_value(args, i); };
        if (a == "--prologue")
            o.prologue = value();
        else if (a == "--expect")
            o.expect = value();
        else if (a == "--route")
            o.route = true;
        else if (a == "--alter")
            o.alter = std::stoi(value());
        else if (a == "--truncate")
            o.truncate = std::stoi(value());
        else if (a == "--language")
            set_message_language(value() == "en" ? 1 : 0);
        else
            rest.push_back(a);
    }
    network::HandshakeOptions handshake;
    handshake.prologue = o.prologue;
    if (command == "init") {
        std::filesystem::create_directories(folder);
        store::Store s = logbooks::init_store(folder, "peer", true, platform::system_identity_store());
        std::cout << "ok " << store::load_identity(s.connection).device.transport_key << std::endl;
        return 0;
    }
    const Device device = load_device(folder);
    if (command == "respond") {
        network::Socket listener = network::listen_tcp("127.0.0.1:0");
        std::cout << "listening " << network::local_port(listener) << std::endl;
        auto accepted = network::accept_tcp(listener, 60s);
        if (!accepted) throw Error("no caller");
        auto first =
            std::make_unique<network::PrefixedTcpSession>(network::read_first_frame_route(std::move(*accepted)));
        const std::optional<Uuid> route = first->route();
        network::NoiseSession session = network::respond_noise_session(
            with_faults(std::move(first), o), device.secrets.transport_secret.text(), handshake);
        const std::string ping = network::read_message_text(session);
        network::write_message_text(session, "pong");
        report(session, " route=" + (route ? route->to_string() : std::string("none")) + " message=" + ping);
        return 0;
    }
    if (command == "dial") {
        if (rest.size() != 1) throw Error("dial needs a port");
        const Bytes payload = o.route ? network::route_payload(device.collection) : Bytes{};
        std::optional<std::string_view> expect;
        if (o.expect) expect = *o.expect;
        network::NoiseSession session =
            network::dial_noise_session(with_faults(network::dial_tcp_sync("127.0.0.1:" + rest[0]), o),
                                        device.secrets.transport_secret.text(), expect, payload, handshake);
        network::write_message_text(session, "ping");
        const std::string pong = network::read_message_text(session);
        report(session, " collection=" + device.collection.to_string() + " message=" + pong);
        return 0;
    }
    throw Error("unknown command " + command);
}

}  // namespace

int main(int argc, char** argv) { return testing_support::peer_main(argc, argv, run); }
