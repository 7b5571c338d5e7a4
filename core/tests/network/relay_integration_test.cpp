// The peer-to-peer endpoint against a real relay server (strelaysrv) on
// loopback, and over direct TCP.
#include <gtest/gtest.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <sys/socket.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

#include "base/encoding.hpp"
#include "network/p2p_endpoint.hpp"
#include "network/relay_protocol.hpp"
#include "network/tcp.hpp"
#include "support/error_of.hpp"
#include "support/eventually.hpp"
#include "support/relay_server.hpp"

namespace korvale::network {
namespace {

using testing_support::error_of;
using testing_support::eventually;
using testing_support::free_port;
using testing_support::Relay;
using namespace std::chrono_literals;

const std::string kSecretA(64, 'a');
const std::string kSecretB(64, 'b');

P2pTimings quick() {
    P2pTimings t;
    t.readiness_wait = 10'000ms;
    t.start_wait = 15'000ms;
    return t;
}

// A relay client of the test's own that presents the certificate of
// `shown` and signs its handshake with `signer`. OpenSSL only loads a key
// whose public half is the certificate's, so the key is put together from
// the certificate's public half and the signer's private half: the
// signature is then the signer's. Gives the relay's answer code to a join,
// or none when the relay ends the connection first.
std::optional<std::uint32_t> join_presenting(const std::string& relay_url, const EndpointId& shown,
                                             const SecretBytes& signer) {
    Socket socket = connect_tcp(relay_socket_address(*http::parse_url(relay_url)));
    const timeval limit{.tv_sec = 10, .tv_usec = 0};
    ::setsockopt(socket.fd(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);

    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> ctx(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
    SSL_CTX_set_min_proto_version(ctx.get(), TLS1_3_VERSION);
    SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_NONE, nullptr);
    static const unsigned char alpn[] =
        "\x09"
        "bep-relay";
    SSL_CTX_set_alpn_protos(ctx.get(), alpn, sizeof alpn - 1);

    const Bytes der = relay_certificate_der(shown);
    const unsigned char* cursor = der.data();
    std::unique_ptr<X509, decltype(&X509_free)> cert(d2i_X509(nullptr, &cursor, static_cast<long>(der.size())),
                                                     X509_free);
    std::unique_ptr<OSSL_PARAM_BLD, decltype(&OSSL_PARAM_BLD_free)> build(OSSL_PARAM_BLD_new(), OSSL_PARAM_BLD_free);
    OSSL_PARAM_BLD_push_octet_string(build.get(), OSSL_PKEY_PARAM_PUB_KEY, shown.data(), shown.size());
    OSSL_PARAM_BLD_push_octet_string(build.get(), OSSL_PKEY_PARAM_PRIV_KEY, signer.data(), signer.size());
    std::unique_ptr<OSSL_PARAM, decltype(&OSSL_PARAM_free)> params(OSSL_PARAM_BLD_to_param(build.get()),
                                                                   OSSL_PARAM_free);
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> kctx(
        EVP_PKEY_CTX_new_from_name(nullptr, "ED25519", nullptr), EVP_PKEY_CTX_free);
    EVP_PKEY* raw = nullptr;
    if (EVP_PKEY_fromdata_init(kctx.get()) != 1 ||
        EVP_PKEY_fromdata(kctx.get(), &raw, EVP_PKEY_KEYPAIR, params.get()) != 1)
        throw Error("the presenting key cannot be made");
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(raw, EVP_PKEY_free);
    if (SSL_CTX_use_certificate(ctx.get(), cert.get()) != 1 || SSL_CTX_use_PrivateKey(ctx.get(), key.get()) != 1)
        throw Error("the presenting key is not loaded");

    std::unique_ptr<SSL, decltype(&SSL_free)> ssl(SSL_new(ctx.get()), SSL_free);
    SSL_set_fd(ssl.get(), socket.fd());
    if (SSL_connect(ssl.get()) != 1) return std::nullopt;
    // JoinRelayRequest: magic, type 2, no body.
    const std::uint8_t join[12] = {0x9e, 0x79, 0xbc, 0x40, 0, 0, 0, 2, 0, 0, 0, 0};
    if (SSL_write(ssl.get(), join, sizeof join) != static_cast<int>(sizeof join)) return std::nullopt;
    // A Response: the header, then the code first in its body.
    std::uint8_t answer[16];
    for (std::size_t got = 0; got < sizeof answer;) {
        const int n = SSL_read(ssl.get(), answer + got, static_cast<int>(sizeof answer - got));
        if (n <= 0) return std::nullopt;
        got += static_cast<std::size_t>(n);
    }
    return std::uint32_t{answer[12]} << 24 | std::uint32_t{answer[13]} << 16 | std::uint32_t{answer[14]} << 8 |
           answer[15];
}

class RelayTest : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("KORVALE_P2P_BIND", "127.0.0.1:0", 1); }
    void connect_both() {
        b = start_p2p_endpoint(kSecretB, relay.url(), net_transport_factory(), quick());
        a = start_p2p_endpoint(kSecretA, relay.url(), net_transport_factory(), quick());
    }
    // b's address with its direct entries pointed at a port nobody listens on.
    std::string unreachable_direct() const {
        model::EndpointAddress address = model::parse_route_address(b->route_address());
        const std::uint16_t dead = free_port();
        for (auto& entry : address.addrs)
            if (auto* d = std::get_if<model::DirectAddress>(&entry)) d->port = dead;
        return model::format_route_address(address);
    }
    static void exchange(SessionStream& dialled, SessionStream& accepted) {
        dialled.write_all(as_bytes("ping"));
        std::string got(4, '\0');
        accepted.read_exact({reinterpret_cast<std::uint8_t*>(got.data()), 4});
        EXPECT_EQ(got, "ping");
        accepted.write_all(as_bytes("pong"));
        dialled.read_exact({reinterpret_cast<std::uint8_t*>(got.data()), 4});
        EXPECT_EQ(got, "pong");
    }

    Relay relay;
    std::shared_ptr<P2pEndpoint> a, b;
};

TEST_F(RelayTest, ReachesAPeerThroughTheRelayAndDirectly) {
    connect_both();
    const model::EndpointAddress own = model::parse_route_address(b->route_address());
    ASSERT_EQ(std::get<model::RelayAddress>(own.addrs.at(0)).url, relay.url());
    ASSERT_TRUE(std::holds_alternative<model::DirectAddress>(own.addrs.at(1)));

    for (const std::string& address : {*model::relay_route_address(b->route_address()), unreachable_direct()}) {
        SCOPED_TRACE(address);
        auto dialled = p2p_dial_from_thread(*a, address);
        auto accepted = next_p2p_session(*b);
        exchange(*dialled, *accepted);
    }
    // With the relay gone, the full address still reaches b: the direct path.
    relay.stop();
    auto dialled = p2p_dial_from_thread(*a, b->route_address());
    auto accepted = next_p2p_session(*b);
    exchange(*dialled, *accepted);
}

TEST_F(RelayTest, OfflineIdsImpostorsAndASilentRelay) {
    connect_both();
    // An id nobody joined with is answered at once.
    model::EndpointAddress stranger = model::parse_route_address(*model::relay_route_address(b->route_address()));
    stranger.id = model::endpoint_id(model::endpoint_secret_key(std::string(64, 'c')));
    EXPECT_EQ(error_of([&] { p2p_dial_from_thread(*a, model::format_route_address(stranger)); }),
              "p2p connect failed: the endpoint is not at its relay");

    // Another key joins under a device id of its own; dials for b still
    // reach b.
    const SecretBytes other = model::endpoint_secret_key(std::string(64, 'd'));
    RelayConnection impostor(*http::parse_url(relay.url()), other, 5s);
    impostor.join();
    EXPECT_NE(relay_device_id(model::endpoint_id(other)),
              relay_device_id(model::parse_route_address(b->route_address()).id));
    auto dialled = p2p_dial_from_thread(*a, *model::relay_route_address(b->route_address()));
    auto accepted = next_p2p_session(*b);
    exchange(*dialled, *accepted);

    // The certificate is made from the id alone, the same for every dialler.
    const auto id = model::parse_route_address(b->route_address()).id;
    EXPECT_EQ(relay_certificate_der(id), relay_certificate_der(id));

    // A relay that accepts and never answers.
    Socket silent = listen_tcp("127.0.0.1:0");
    P2pTimings t = quick();
    t.readiness_wait = 1'000ms;
    bool kind = false;
    const std::string error = error_of([&] {
        try {
            start_p2p_endpoint(std::string(64, 'e'), "http://127.0.0.1:" + std::to_string(local_port(silent)) + "/",
                               net_transport_factory(), t);
        } catch (const Error& e) {
            kind = e.carries(kNoRelayAnswered);
            throw;
        }
    });
    EXPECT_EQ(error, "p2p no relay answered within 1 s");
    EXPECT_TRUE(kind);
}

TEST_F(RelayTest, OnlyTheKeyHolderJoinsUnderItsCertificate) {
    const SecretBytes key_b = model::endpoint_secret_key(kSecretB);
    const SecretBytes key_c = model::endpoint_secret_key(std::string(64, 'c'));
    const EndpointId id_b = model::endpoint_id(key_b);
    // The hand-made client joins with a key pair of its own...
    EXPECT_EQ(join_presenting(relay.url(), model::endpoint_id(key_c), key_c), std::optional<std::uint32_t>(0));
    // ...but not with b's certificate and c's signature, and b stays away.
    EXPECT_EQ(join_presenting(relay.url(), id_b, key_c), std::nullopt);
    a = start_p2p_endpoint(kSecretA, relay.url(), net_transport_factory(), quick());
    const std::string b_at_relay =
        model::format_route_address(model::EndpointAddress{id_b, {model::RelayAddress{relay.url()}}});
    EXPECT_EQ(error_of([&] { p2p_dial_from_thread(*a, b_at_relay); }),
              "p2p connect failed: the endpoint is not at its relay");

    // Once b is joined, the impostor is still refused and dials reach b.
    b = start_p2p_endpoint(kSecretB, relay.url(), net_transport_factory(), quick());
    EXPECT_EQ(join_presenting(relay.url(), id_b, key_c), std::nullopt);
    auto dialled = p2p_dial_from_thread(*a, b_at_relay);
    auto accepted = next_p2p_session(*b);
    exchange(*dialled, *accepted);
}

TEST_F(RelayTest, ALostRelayEndsSessionsAndABackRelayServesAgain) {
    connect_both();
    const std::string via_relay = *model::relay_route_address(b->route_address());
    {
        auto dialled = p2p_dial_from_thread(*a, via_relay);
        auto accepted = next_p2p_session(*b);
        exchange(*dialled, *accepted);
        relay.stop();
        std::uint8_t byte[1];
        EXPECT_EQ(error_of([&] { (void)dialled->read(byte); }), "p2p read failed: connection lost");
        EXPECT_EQ(error_of([&] { (void)accepted->read(byte); }), "p2p read failed: connection lost");
    }
    relay.start();
    // b rejoins by itself; a later dial goes through.
    std::unique_ptr<SessionStream> dialled;
    ASSERT_TRUE(eventually([&] {
        try {
            dialled = p2p_dial_from_thread(*a, via_relay);
            return true;
        } catch (const Error&) {
            return false;
        }
    }));
    auto accepted = next_p2p_session(*b);
    exchange(*dialled, *accepted);
}

}  // namespace
}  // namespace korvale::network
