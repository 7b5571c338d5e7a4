/*
 * Speaks the relay's message protocol for an endpoint, both over TLS to the relay itself and over
 * plain TCP to a session. An endpoint key becomes a certificate, and the certificate's SHA-256 is
 * the id under which peers ask for each other. RelayConnection's constructor connects and finishes
 * the TLS handshake; after that a listener calls join and then polls next_invitation, while a
 * dialler calls connect_to. Both end up with a RelayInvitation, which join_relay_session turns
 * into a raw socket for the framing above. Failures are thrown as Error, and the dial code in
 * p2p_net.cpp compares some of their texts to decide whether to try again.
 */
#include "network/relay_protocol.hpp"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <time.h>

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "network/frames.hpp"

namespace korvale::network {

// Outside the anonymous namespace: RelayConnection::Impl, which the header
// declares, holds them.
struct OpensslKeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct OpensslCertificateFree {
    void operator()(X509* x) const { X509_free(x); }
};
struct OpensslContextFree {
    void operator()(SSL_CTX* c) const { SSL_CTX_free(c); }
};
struct OpensslSslFree {
    void operator()(SSL* s) const { SSL_free(s); }
};

namespace {

constexpr std::uint32_t kMagic = 0x9E79BC40;
enum RelayType : std::uint32_t {
    kPing = 0,
    kPong = 1,
    kJoinRelay = 2,
    kJoinSession = 3,
    kResponse = 4,
    kConnectRequest = 5,
    kInvitation = 6,
    kRelayFull = 7,
};
// Largest body taken from the relay, the 12-byte header not counted. The length is checked before
// the body is waited for, so a wrong length cannot make a reader collect bytes without end.
constexpr std::uint32_t kMessageLimit = 4096;

// The issuer of every endpoint certificate. Its key is public on purpose: a
// certificate proves nothing by its signature, only by the handshake made
// with the endpoint key it names.
constexpr std::string_view kIssuerSeedText = "korvale relay certificate issuer/1";

// TLS writes go through write(2): a relay that went away would end the
// process with SIGPIPE. The signal is held back on this thread for the call
// and a pending one that the call raised is taken away.
class NoSigpipe {
public:
    NoSigpipe() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        was_pending_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
    }
    ~NoSigpipe() {
        // A SIGPIPE that was pending before the guard belongs to someone else and is left in
        // place. Otherwise it is consumed, with a zero timeout so nothing waits, before the old
        // mask returns: unblocking first would deliver it.
        if (!was_pending_) {
            sigset_t pending;
            sigpending(&pending);
            if (sigismember(&pending, SIGPIPE) == 1) {
                const timespec none{0, 0};
                sigtimedwait(&pipe_, nullptr, &none);
            }
        }
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    NoSigpipe(const NoSigpipe&) = delete;
    NoSigpipe& operator=(const NoSigpipe&) = delete;

private:
    sigset_t pipe_;
    sigset_t old_;
    bool was_pending_ = false;
};

// Takes the oldest queued error and drops the rest, so that a later failure on this thread does
// not report a stale one.
std::string openssl_text() {
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0) return "TLS failure";
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return text;
}

// Builds the certificate from the public id alone, so anyone who knows an id can rebuild the same
// bytes. Serial, dates, names and issuer key are constants for that reason: changing one changes
// the device id of every endpoint, and sides built differently would no longer find each other.
std::unique_ptr<X509, OpensslCertificateFree> make_certificate(const EndpointId& id) {
    std::array<std::uint8_t, 32> seed{};
    SHA256(reinterpret_cast<const unsigned char*>(kIssuerSeedText.data()), kIssuerSeedText.size(), seed.data());
    std::unique_ptr<EVP_PKEY, OpensslKeyFree> issuer(
        EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed.data(), seed.size()));
    std::unique_ptr<EVP_PKEY, OpensslKeyFree> subject(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, id.data(), id.size()));
    if (!issuer || !subject) throw Error("invalid endpoint id");
    std::unique_ptr<X509, OpensslCertificateFree> cert(X509_new());
    // The field counts from zero: 2 means X.509 version 3.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
    ASN1_TIME_set_string(X509_getm_notBefore(cert.get()), "20240101000000Z");
    ASN1_TIME_set_string(X509_getm_notAfter(cert.get()), "99991231235959Z");
    X509_NAME* subject_name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(subject_name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("korvale endpoint"), -1, -1, 0);
    X509_NAME* issuer_name = X509_get_issuer_name(cert.get());
    X509_NAME_add_entry_by_txt(issuer_name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("korvale relay issuer"), -1, -1, 0);
    X509_set_pubkey(cert.get(), subject.get());
    // Ed25519 signatures are deterministic: one id, one certificate.
    if (X509_sign(cert.get(), issuer.get(), nullptr) <= 0) throw Error(openssl_text());
    return cert;
}

void put_u32(Bytes& out, std::uint32_t v) {
    out.resize(out.size() + 4);
    put_be32(out.data() + out.size() - 4, v);
}
// Appends a length, the bytes and zero padding up to a multiple of four. The length leaves the
// padding out: 5 bytes take 4 + 5 = 9, padded to 12. The padding looks at the size of the whole
// buffer, so `out` must hold a multiple of four on entry.
void put_opaque(Bytes& out, ByteView v) {
    put_u32(out, static_cast<std::uint32_t>(v.size()));
    out.insert(out.end(), v.begin(), v.end());
    while (out.size() % 4 != 0) out.push_back(0);
}

// Header of three big-endian words (magic, type, body length), then the body. The length does not
// include the 12 header bytes.
Bytes message(std::uint32_t type, const Bytes& body) {
    Bytes out;
    put_u32(out, kMagic);
    put_u32(out, type);
    put_u32(out, static_cast<std::uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// Reads the fields back in order and throws when one runs past the end. It only views the bytes,
// which must outlive it.
class XdrReader {
public:
    explicit XdrReader(ByteView b) : b_(b) {}
    std::uint32_t u32() {
        if (pos_ + 4 > b_.size()) throw Error("invalid relay message");
        const std::uint32_t v = get_be32(b_.data() + pos_);
        pos_ += 4;
        return v;
    }
    Bytes opaque() {
        const std::uint32_t n = u32();
        // u32() has just succeeded, so pos_ is not past the end and the subtraction cannot wrap.
        if (n > b_.size() - pos_) throw Error("invalid relay message");
        Bytes v(b_.begin() + static_cast<std::ptrdiff_t>(pos_), b_.begin() + static_cast<std::ptrdiff_t>(pos_ + n));
        // Skips the padding too: n = 5 moves on by 8. If the last field comes without its padding,
        // pos_ lands past the end, and the next u32() throws.
        pos_ += (n + 3) / 4 * 4;
        return v;
    }

private:
    ByteView b_;
    std::size_t pos_ = 0;
};

struct Message {
    std::uint32_t type = 0;
    Bytes body;
};

// Takes one whole message off the front of the buffer and leaves what follows for the next call.
// None means more bytes are needed, with the buffer untouched; a wrong magic or an oversized body
// throws.
std::optional<Message> parse_message(Bytes& buffer) {
    if (buffer.size() < 12) return std::nullopt;
    XdrReader r(buffer);
    if (r.u32() != kMagic) throw Error("invalid relay message");
    Message m;
    m.type = r.u32();
    const std::uint32_t n = r.u32();
    if (n > kMessageLimit) throw Error("invalid relay message");
    if (buffer.size() < 12 + n) return std::nullopt;
    m.body.assign(buffer.begin() + 12, buffer.begin() + 12 + n);
    buffer.erase(buffer.begin(), buffer.begin() + 12 + n);
    return m;
}

// The relay's answer to a request: success, or its code's text.
void check_response(const Message& m) {
    if (m.type == kRelayFull) throw Error("the relay is full");
    if (m.type != kResponse) throw Error("unexpected relay message");
    XdrReader r(m.body);
    const std::uint32_t code = r.u32();
    const Bytes text = r.opaque();
    if (code == 0) return;
    // lost_relay_session and the relay dial in p2p_net.cpp compare this full text, prefix
    // included, so both places have to change together.
    throw Error("relay answered: " + std::string(text.begin(), text.end()));
}

RelayInvitation parse_invitation(const Message& m) {
    XdrReader r(m.body);
    RelayInvitation inv;
    inv.from = r.opaque();
    inv.key = r.opaque();
    const Bytes address = r.opaque();
    inv.port = static_cast<std::uint16_t>(r.u32() & 0xffff);
    const bool zero = std::all_of(address.begin(), address.end(), [](std::uint8_t b) { return b == 0; });
    if (address.size() == 4 && !zero) {
        inv.address = std::to_string(address[0]) + "." + std::to_string(address[1]) + "." + std::to_string(address[2]) +
                      "." + std::to_string(address[3]);
    } else if (address.size() == 16 && !zero) {
        char text[64];
        inet_ntop(AF_INET6, address.data(), text, sizeof text);
        inv.address = "[" + std::string(text) + "]";
    }
    return inv;
}

// Limits each blocking receive and send on the socket: 1500 ms becomes 1 s and 500,000 µs. A limit
// of zero means to the kernel that calls wait forever.
void set_io_limit(int fd, std::chrono::milliseconds limit) {
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(limit.count() / 1000);
    tv.tv_usec = static_cast<suseconds_t>((limit.count() % 1000) * 1000);
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

}  // namespace

Bytes relay_certificate_der(const EndpointId& id) {
    auto cert = make_certificate(id);
    unsigned char* der = nullptr;
    // Given a null pointer, i2d_X509 allocates the output itself, hence the OPENSSL_free below.
    const int n = i2d_X509(cert.get(), &der);
    if (n <= 0) throw Error(openssl_text());
    Bytes out(der, der + n);
    OPENSSL_free(der);
    return out;
}

// Hashes the complete DER form, signature included. A dialler computes its peer's device id this
// way from the endpoint id alone.
std::array<std::uint8_t, 32> relay_device_id(const EndpointId& id) {
    const Bytes der = relay_certificate_der(id);
    std::array<std::uint8_t, 32> out{};
    SHA256(der.data(), der.size(), out.data());
    return out;
}

// An explicit port wins; without one, https gives 443 and any other scheme 80.
std::string relay_socket_address(const http::Url& relay) {
    const std::uint16_t port = relay.port ? *relay.port : (relay.scheme == "https" ? 443 : 80);
    return relay.host + ":" + std::to_string(port);
}

// Members are destroyed in reverse order, so the TLS state goes before the socket whose descriptor
// it uses. SSL_set_fd does not take the descriptor over; `socket` remains its owner.
struct RelayConnection::Impl {
    Socket socket;
    std::unique_ptr<SSL_CTX, OpensslContextFree> ctx;
    std::unique_ptr<SSL, OpensslSslFree> ssl;
    // Decrypted bytes not yet parsed. A message cut off by a read timeout waits here for the next
    // receive().
    Bytes buffer;
    std::mutex write_mutex;

    // The lock covers the whole message, so two senders cannot mix their bytes. A write that hits
    // the socket's time limit counts as a lost connection.
    void send(std::uint32_t type, const Bytes& body) {
        const Bytes m = message(type, body);
        std::lock_guard lock(write_mutex);
        NoSigpipe quiet;
        std::size_t done = 0;
        while (done < m.size()) {
            const int n = SSL_write(ssl.get(), m.data() + done, static_cast<int>(m.size() - done));
            if (n <= 0) throw Error("relay connection lost");
            done += static_cast<std::size_t>(n);
        }
    }
    // The next message; none when a read timed out with nothing complete.
    std::optional<Message> receive() {
        for (;;) {
            // Parsing comes before reading because one read may have brought several messages;
            // reading first could block while a complete one lies in the buffer.
            if (auto m = parse_message(buffer)) return m;
            std::uint8_t chunk[4096];
            int n = 0;
            {
                // Reading needs the guard as well, since SSL_read may itself write TLS records.
                NoSigpipe quiet;
                n = SSL_read(ssl.get(), chunk, sizeof chunk);
            }
            if (n > 0) {
                buffer.insert(buffer.end(), chunk, chunk + n);
                continue;
            }
            const int err = SSL_get_error(ssl.get(), n);
            if (err == SSL_ERROR_WANT_READ || (err == SSL_ERROR_SYSCALL && (errno == EAGAIN || errno == EWOULDBLOCK)))
                return std::nullopt;
            throw Error("relay connection lost");
        }
    }
    // For requests that need an answer: here a timeout is an error, where receive() reports it as
    // none.
    Message receive_within() {
        auto m = receive();
        if (!m) throw Error("the relay did not answer", kTimedOut);
        return *m;
    }
};

RelayConnection::RelayConnection(const http::Url& relay, const SecretBytes& endpoint_key,
                                 std::chrono::milliseconds io_limit)
    : impl_(std::make_unique<Impl>()) {
    impl_->socket = connect_tcp(relay_socket_address(relay));
    // Set before the handshake, so that SSL_connect is bounded too.
    set_io_limit(impl_->socket.fd(), io_limit);
    impl_->ctx.reset(SSL_CTX_new(TLS_client_method()));
    if (!impl_->ctx) throw Error(openssl_text());
    SSL_CTX_set_min_proto_version(impl_->ctx.get(), TLS1_3_VERSION);
    // The relay's own certificate is not pinned: it only carries bytes that
    // the session layer encrypts and authenticates end to end.
    SSL_CTX_set_verify(impl_->ctx.get(), SSL_VERIFY_NONE, nullptr);
    // ALPN wire form: a length byte, then the 9 characters of the name. The literal is split
    // because the `b` after \x09 would otherwise be read as another hex digit. The size passed
    // below drops the terminating zero, leaving 10 bytes.
    static const unsigned char alpn[] =
        "\x09"
        "bep-relay";
    SSL_CTX_set_alpn_protos(impl_->ctx.get(), alpn, sizeof alpn - 1);
    std::unique_ptr<EVP_PKEY, OpensslKeyFree> key(
        EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, endpoint_key.data(), endpoint_key.size()));
    if (!key) throw Error(openssl_text());
    std::array<std::uint8_t, 32> id{};
    std::size_t id_len = id.size();
    EVP_PKEY_get_raw_public_key(key.get(), id.data(), &id_len);
    auto cert = make_certificate(id);
    // The context takes its own references, so `cert` and `key` may be freed when the constructor
    // ends.
    if (SSL_CTX_use_certificate(impl_->ctx.get(), cert.get()) != 1 ||
        SSL_CTX_use_PrivateKey(impl_->ctx.get(), key.get()) != 1)
        throw Error(openssl_text());
    impl_->ssl.reset(SSL_new(impl_->ctx.get()));
    SSL_set_fd(impl_->ssl.get(), impl_->socket.fd());
    const std::string host = relay.host;
    // Server name indication carries host names, not addresses, so a host starting with a bracket
    // or a digit is sent without it.
    if (!host.empty() && host[0] != '[' && !std::isdigit(static_cast<unsigned char>(host[0])))
        SSL_set_tlsext_host_name(impl_->ssl.get(), host.c_str());
    NoSigpipe quiet;
    if (SSL_connect(impl_->ssl.get()) != 1) throw Error("TLS handshake with the relay failed: " + openssl_text());
}

RelayConnection::~RelayConnection() = default;

void RelayConnection::join() {
    impl_->send(kJoinRelay, {});
    check_response(impl_->receive_within());
}

// Asks for a session with the peer and waits for the invitation, answering pings that arrive in
// between. A response instead of an invitation is a failure: an error code throws its text, and
// even a success code ends in the throw below.
RelayInvitation RelayConnection::connect_to(const EndpointId& peer) {
    Bytes body;
    const auto device = relay_device_id(peer);
    put_opaque(body, device);
    impl_->send(kConnectRequest, body);
    for (;;) {
        Message m = impl_->receive_within();
        if (m.type == kPing) {
            impl_->send(kPong, {});
            continue;
        }
        if (m.type == kInvitation) return parse_invitation(m);
        check_response(m);
        throw Error("unexpected relay message");
    }
}

// Waits for one message at most. `heard` is set by any complete message, a pong included, which is
// how listen_relay tells a quiet relay from a dead one; none is returned for everything but an
// invitation. The limit stays on the socket and so also bounds the sends that follow, such as
// ping().
std::optional<RelayInvitation> RelayConnection::next_invitation(std::chrono::milliseconds limit, bool* heard) {
    set_io_limit(impl_->socket.fd(), limit);
    *heard = false;
    auto m = impl_->receive();
    if (!m) return std::nullopt;
    *heard = true;
    if (m->type == kPing) {
        impl_->send(kPong, {});
        return std::nullopt;
    }
    if (m->type == kInvitation) return parse_invitation(*m);
    return std::nullopt;
}

void RelayConnection::ping() { impl_->send(kPing, {}); }

// Wakes a thread blocked in a read without closing the descriptor, so its number cannot be reused
// while that thread still holds it.
void RelayConnection::shutdown() noexcept { ::shutdown(impl_->socket.fd(), SHUT_RDWR); }

// Joins over plain TCP, with the invitation's key naming the session, and returns the socket as a
// bare pipe. "relay session join failed" is a text p2p_net.cpp answers with a new session, whereas
// "invalid relay message" ends the dial.
Socket join_relay_session(const http::Url& relay, const RelayInvitation& invitation,
                          std::chrono::steady_clock::time_point deadline) {
    const std::string host = invitation.address.empty() ? relay.host : invitation.address;
    Socket socket = connect_tcp(host + ":" + std::to_string(invitation.port));
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // At least 1 ms: once the deadline has passed `left` is zero or negative, and zero would
    // switch the limit off.
    set_io_limit(socket.fd(), std::max(left, std::chrono::milliseconds(1)));
    Bytes body;
    put_opaque(body, invitation.key);
    const Bytes m = message(kJoinSession, body);
    if (::send(socket.fd(), m.data(), m.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(m.size()))
        throw Error("relay session join failed");
    // Exactly the answer is read: what follows it belongs to the pipe.
    auto read_exact = [&](std::uint8_t* out, std::size_t n) {
        std::size_t got = 0;
        while (got < n) {
            const ssize_t r = ::recv(socket.fd(), out + got, n - got, 0);
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) throw Error("relay session join failed");
            got += static_cast<std::size_t>(r);
        }
    };
    Bytes buffer(12);
    read_exact(buffer.data(), 12);
    // The body length is the third header word, at offset 8. It is read here to know how much to
    // fetch; parse_message then checks the magic and takes the message apart.
    const std::uint32_t length = get_be32(buffer.data() + 8);
    if (length > kMessageLimit) throw Error("invalid relay message");
    buffer.resize(12 + length);
    read_exact(buffer.data() + 12, length);
    const auto answer = parse_message(buffer);
    if (!answer) throw Error("invalid relay message");
    check_response(*answer);
    // Zero removes both limits. Otherwise what was left of the join deadline would keep cutting
    // off reads on a pipe that is merely quiet.
    timeval none{};
    setsockopt(socket.fd(), SOL_SOCKET, SO_RCVTIMEO, &none, sizeof none);
    setsockopt(socket.fd(), SOL_SOCKET, SO_SNDTIMEO, &none, sizeof none);
    return socket;
}

}  // namespace korvale::network
