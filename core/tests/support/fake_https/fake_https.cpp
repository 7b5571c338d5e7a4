/*
 * Runs a real HTTPS server on a loopback port inside the test process, with certificates made on
 * the spot, and answers from a table of routes. The authority writes its PEM files first, and the
 * server loads the leaf from them when it is constructed, so the authority must exist by then.
 * Requests arrive on httplib's threads and pass through one function that records them, copies the
 * matching route and turns it into a response, while the test thread adds routes and reads the
 * records; one mutex guards what both touch. Shutdown wakes answers being held back before it
 * joins the listening thread. Small helpers for the fakes follow: form decoding, case folding and
 * ports that refuse or ignore clients.
 */
#include "support/fake_https.hpp"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <random>
#include <stdexcept>
#include <thread>
#include <tuple>

namespace korvale::testing_support {

namespace {

// httplib gives every body a Content-Type; this marks an answer whose
// Content-Type the post-routing handler takes away again.
constexpr const char* kNoContentType = "X-Fake-Https-No-Content-Type";

// Set-up failures surface as exceptions with a common prefix, so a broken test environment is told
// apart from a failed expectation.
[[noreturn]] void fail(const std::string& what) { throw std::runtime_error("fake HTTPS: " + what); }

// Turns an OpenSSL free function into a stateless deleter, so the smart pointers below need no
// stored function pointer.
template <class T, void (*Free)(T*)>
struct Freer {
    void operator()(T* p) const noexcept { Free(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Freer<EVP_PKEY, EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Freer<X509, X509_free>>;

KeyPtr new_key() {
    KeyPtr key(EVP_EC_gen("P-256"));
    if (!key) fail("no key");
    return key;
}

// The context gives OpenSSL both certificates, because "hash" is computed from the subject's key
// and "keyid" is read from the issuer. The subject's public key must therefore be set before this
// is called.
void add_extension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext || !X509_add_ext(cert, ext, -1)) fail("no extension");
    // X509_add_ext stores a copy, so the extension made here is still ours to free.
    X509_EXTENSION_free(ext);
}

// With no issuer the certificate signs itself and becomes an authority; with one it becomes a
// server leaf. The order matters: key and subject name are set first, since the issuer name and
// the key identifiers are derived from them, and the signature comes last because it covers
// everything before it.
CertPtr new_cert(EVP_PKEY* key, const std::string& common_name, X509* issuer, EVP_PKEY* issuer_key) {
    CertPtr cert(X509_new());
    // The field counts from zero, so 2 means X.509 version 3, which extensions require.
    X509_set_version(cert.get(), 2);
    static std::mt19937_64 serials{std::random_device{}()};
    // The shift leaves 63 random bits. Fresh serials keep certificates from different runs apart,
    // even though the issuer name is usually the same.
    ASN1_INTEGER_set_uint64(X509_get_serialNumber(cert.get()), serials() >> 1);
    // Valid from an hour ago, so a small clock difference does not make it not yet valid, until
    // seven days from now.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7 * 24 * 3600);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(common_name.c_str()),
                               -1, -1, 0);
    X509* signer = issuer ? issuer : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
    add_extension(cert.get(), signer, NID_subject_key_identifier, "hash");
    if (issuer) {
        add_extension(cert.get(), signer, NID_authority_key_identifier, "keyid:always");
        add_extension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
        add_extension(cert.get(), signer, NID_key_usage, "critical,digitalSignature");
        add_extension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
        // Clients check the host against these entries. The address needs an IP entry of its own,
        // as a DNS entry or the common name does not match a numeric host.
        add_extension(cert.get(), signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    } else {
        add_extension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
        add_extension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    }
    // Without an issuer key the certificate's own key signs, which makes it self-signed.
    if (!X509_sign(cert.get(), issuer_key ? issuer_key : key, EVP_sha256())) fail("cannot sign");
    return cert;
}

template <class Write>
void write_pem(const std::string& path, Write write) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) fail("cannot write " + path);
    // The result is kept until the file is closed, so a failed write does not leave the handle
    // open.
    const bool ok = write(f);
    std::fclose(f);
    if (!ok) fail("cannot write " + path);
}

// The sizes are compared first, so one index is valid for both strings. The casts matter because
// std::tolower is undefined for negative char values.
bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

TestAuthority::TestAuthority(std::string name) {
    // mkdtemp replaces the six X characters in place, so it needs a writable string, which
    // afterwards holds the real folder name.
    std::string pattern = (std::filesystem::temp_directory_path() / "korvale-ca-XXXXXX").string();
    if (!mkdtemp(pattern.data())) fail("no temporary folder");
    folder_ = pattern;
    ca_file_ = (folder_ / "ca.pem").string();
    leaf_cert_ = (folder_ / "leaf.pem").string();
    leaf_key_ = (folder_ / "leaf-key.pem").string();

    const auto ca_key = new_key();
    const auto ca = new_cert(ca_key.get(), name, nullptr, nullptr);
    const auto leaf_key = new_key();
    // Signed with the authority's key, so a client that trusts ca.pem accepts the leaf without any
    // intermediate certificate.
    const auto leaf = new_cert(leaf_key.get(), "127.0.0.1", ca.get(), ca_key.get());
    write_pem(ca_file_, [&](FILE* f) { return PEM_write_X509(f, ca.get()) == 1; });
    write_pem(leaf_cert_, [&](FILE* f) { return PEM_write_X509(f, leaf.get()) == 1; });
    write_pem(leaf_key_, [&](FILE* f) {
        return PEM_write_PrivateKey(f, leaf_key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1;
    });
}

TestAuthority::~TestAuthority() {
    std::error_code ignored;
    // The overload with an error code is used because a destructor must not throw; a folder that
    // cannot be removed is left behind.
    std::filesystem::remove_all(folder_, ignored);
}

std::string RecordedRequest::header(std::string_view name) const {
    for (const auto& [n, v] : headers)
        if (iequals(n, name)) return v;
    return {};
}

Route Route::html_error(int status) {
    Route r;
    r.status = status;
    r.content_type = "text/html; charset=utf-8";
    r.body = "<!DOCTYPE html><html><head><title>Error " + std::to_string(status) + "</title></head><body><h1>Error " +
             std::to_string(status) + "</h1><p>Something went wrong.</p></body></html>";
    return r;
}

Route Route::redirect(std::string location, int status) {
    Route r;
    r.status = status;
    r.content_type = "text/html; charset=utf-8";
    // The body is built before the location is moved into the header, as the string may be empty
    // after the move.
    r.body = "<a href=\"" + location + "\">moved</a>";
    r.headers.emplace_back("Location", std::move(location));
    return r;
}

// What the server threads and the test thread share. The mutex guards routes, requests and
// stopping; port is written once during construction. The certificate and key files are read when
// server is constructed.
struct FakeHttps::State {
    httplib::SSLServer server;
    int port = 0;
    std::thread thread;
    mutable std::mutex mutex;
    std::condition_variable stopping_cv;
    bool stopping = false;
    std::map<std::pair<std::string, std::string>, Route> routes;
    std::vector<RecordedRequest> requests;

    explicit State(const TestAuthority& authority)
        : server(authority.leaf_cert().c_str(), authority.leaf_key().c_str()) {}

    // Waits until the time passes or the server stops; false when it stops.
    bool hold(std::optional<std::chrono::milliseconds> limit) {
        std::unique_lock lock(mutex);
        if (!limit) {
            // Waiting releases the mutex, so other requests carry on meanwhile. The condition is
            // tested before sleeping, so a stop that came earlier is noticed at once.
            stopping_cv.wait(lock, [&] { return stopping; });
            return false;
        }
        // wait_for returns the condition's value, hence the negation: 200 ms passing without a
        // stop gives true, a stop after 50 ms gives false.
        return !stopping_cv.wait_for(lock, *limit, [&] { return stopping; });
    }

    // Handles one request on a server thread: record it, find the route, let its handler compute
    // the answer, wait if asked, then send. Bodies that must break off, stall or go without a
    // Content-Type need a content provider; the others use httplib's plain calls.
    void answer(const httplib::Request& req, httplib::Response& res) {
        RecordedRequest recorded;
        recorded.method = req.method;
        recorded.path = req.path;
        // Taken from the raw target, so the query stays percent-encoded as sent:
        // "/xml/current/?s=1" gives "s=1".
        if (const auto q = req.target.find('?'); q != std::string::npos) recorded.query = req.target.substr(q + 1);
        for (const auto& [n, v] : req.headers) recorded.headers.emplace_back(n, v);
        recorded.body = req.body;
        for (const auto& [name, part] : req.files)
            recorded.form.push_back({part.name, part.content, part.filename, part.content_type});
        Route route;
        bool found = false;
        {
            // The request is recorded before the lookup, so those answered with 404 are listed as
            // well. The route is copied so the lock can end here: hold takes the same mutex, and a
            // handler may run for a while.
            std::lock_guard lock(mutex);
            requests.push_back(recorded);
            if (auto it = routes.find({req.method, req.path}); it != routes.end()) {
                route = it->second;
                found = true;
            }
        }
        if (!found) {
            res.status = 404;
            res.set_content("no route", "text/plain");
            return;
        }
        // The handler's result replaces the whole route, so the status, headers and switches of
        // the registered one no longer count. A handler inside the result is not called.
        if (route.handler) route = route.handler(recorded);
        // Reached with false only when the server is stopping; the 503 lets the thread finish
        // instead of waiting out the time.
        if (route.hold_head && !hold(route.hold_head)) {
            res.status = 503;
            return;
        }
        res.status = route.status;
        for (const auto& [n, v] : route.headers) res.set_header(n, v);
        // Shared because httplib calls the providers below after this function has returned, when
        // the local route is gone.
        auto body = std::make_shared<std::string>(route.body_size ? std::string(*route.body_size, 'x') : route.body);
        // Sent only up to here before the answer breaks off or stalls.
        const std::optional<std::size_t> cut = route.truncate_after ? route.truncate_after : route.stall_after;
        // Truncation wins when both switches are set, and the answer then closes instead of
        // stalling.
        const bool stall = !route.truncate_after && route.stall_after;
        if (route.chunked) {
            res.set_chunked_content_provider(route.content_type, [body](std::size_t offset, httplib::DataSink& sink) {
                // httplib calls again with a growing offset. done() sends the final empty chunk,
                // without which the client could not tell a full body from a broken one.
                if (offset >= body->size()) {
                    sink.done();
                    return true;
                }
                return sink.write(body->data() + offset, std::min<std::size_t>(64 * 1024, body->size() - offset));
            });
            return;
        }
        if (!cut && !route.content_type.empty()) {
            res.set_content(*body, route.content_type.c_str());
            return;
        }
        if (!route.content_type.empty()) res.set_header("Content-Type", route.content_type);
        // A content provider writes the body itself, so the answer needs no
        // Content-Type and can stop part way with the whole length declared.
        res.set_content_provider(
            body->size(), route.content_type.empty() ? "" : route.content_type.c_str(),
            [this, body, cut, stall](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                // For a body of 1000 bytes cut at 100, the first call sends 100 bytes while the
                // head declares 1000. The next call comes with offset 100 and ends the answer. A
                // cut beyond the body is limited to its size.
                const std::size_t end = cut ? std::min(*cut, body->size()) : body->size();
                if (offset < end) {
                    const auto n = std::min(length, end - offset);
                    return sink.write(body->data() + offset, n);
                }
                if (stall) hold(std::nullopt);
                // Returning false makes httplib give up and close the connection, which the client
                // sees as a body shorter than declared. A stalled answer gets here once the server
                // stops.
                return false;
            });
        if (route.content_type.empty()) res.set_header(kNoContentType, "1");
    }
};

FakeHttps::FakeHttps(const TestAuthority& authority) : state_(std::make_unique<State>(authority)) {
    auto& s = *state_;
    if (!s.server.is_valid()) fail("the server's certificate was not taken");
    // One request per connection, so clients make a new TLS handshake each time and no idle
    // connection lingers to delay shutdown.
    s.server.set_keep_alive_max_count(1);
    s.server.set_read_timeout(2, 0);
    // Capturing this is fine because copying is deleted, which also rules out moving, so the
    // object keeps its address while the server runs.
    const auto handler = [this](const httplib::Request& req, httplib::Response& res) { state_->answer(req, res); };
    // One pattern for all paths sends requests to answer(), which does the route lookup itself.
    // That is why routes can be added or replaced while the server is running.
    s.server.Get(".*", handler);
    s.server.Post(".*", handler);
    s.server.Put(".*", handler);
    s.server.Delete(".*", handler);
    s.server.set_post_routing_handler([](const httplib::Request&, httplib::Response& res) {
        if (!res.has_header(kNoContentType)) return;
        res.headers.erase(kNoContentType);
        res.headers.erase("Content-Type");
    });
    // The port is bound before the thread starts, so it is already known when the constructor
    // returns.
    s.port = s.server.bind_to_any_port("127.0.0.1");
    if (s.port <= 0) fail("no port");
    s.thread = std::thread([&s] { s.server.listen_after_bind(); });
    // A stop() that comes before the server runs is lost, and the destructor would then wait forever.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!s.server.is_running() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!s.server.is_running()) fail("the server did not start");
}

// The flag is set under the mutex so that a waiting answer cannot miss it. The waiters are woken
// before the join, because the listening thread ends only after httplib's workers have finished,
// and a stalled answer would keep one busy forever.
FakeHttps::~FakeHttps() {
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
    }
    state_->stopping_cv.notify_all();
    state_->server.stop();
    if (state_->thread.joinable()) state_->thread.join();
}

int FakeHttps::port() const { return state_->port; }
std::string FakeHttps::origin() const { return "https://127.0.0.1:" + std::to_string(state_->port); }
std::string FakeHttps::url(std::string_view target) const { return origin() + std::string(target); }

void FakeHttps::route(std::string method, std::string path, Route route) {
    std::lock_guard lock(state_->mutex);
    state_->routes[{std::move(method), std::move(path)}] = std::move(route);
}

// Returns a copy, so the result does not change while further requests come in.
std::vector<RecordedRequest> FakeHttps::requests() const {
    std::lock_guard lock(state_->mutex);
    return state_->requests;
}

namespace {

// A TCP socket bound to a free loopback port: the socket and the port.
std::pair<int, int> bound_loopback_socket() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) fail("no socket");
    // The zeroed address leaves the port at 0, which asks the kernel for a free one; getsockname
    // then reads back which it chose. The caller owns the returned socket and must close it.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(fd);
        fail("no port");
    }
    return {fd, ntohs(addr.sin_port)};
}

}  // namespace

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string form_decode(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            out += ' ';
        } else if (s[i] == '%' && i + 2 < s.size() && hex_value(s[i + 1]) >= 0 && hex_value(s[i + 2]) >= 0) {
            out += static_cast<char>(hex_value(s[i + 1]) * 16 + hex_value(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

}  // namespace

// Splits at '&' and then at the first '=', before decoding, so an encoded "%26" or "%3D" stays
// part of its text. "a=1&b" gives (a, 1) and (b, empty), and "a=b=c" gives a the value "b=c". An
// empty piece between two '&' yields a pair of empty strings, while a trailing '&' adds nothing.
std::vector<std::pair<std::string, std::string>> read_form(std::string_view text) {
    std::vector<std::pair<std::string, std::string>> out;
    while (!text.empty()) {
        const std::size_t amp = text.find('&');
        const std::string_view piece = text.substr(0, amp);
        const std::size_t eq = piece.find('=');
        out.emplace_back(form_decode(piece.substr(0, eq)),
                         eq == std::string_view::npos ? std::string() : form_decode(piece.substr(eq + 1)));
        if (amp == std::string_view::npos) break;
        text.remove_prefix(amp + 1);
    }
    return out;
}

std::string fake_upper(std::string s) {
    // The cast to unsigned char keeps bytes above 127 from reaching std::toupper as negative
    // values, which is undefined.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string fake_lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Uses find rather than operator[], so a const record can be read and a missing field is not
// inserted.
std::string fake_field(const std::map<std::string, std::string>& record, const std::string& name) {
    const auto it = record.find(name);
    return it == record.end() ? std::string() : it->second;
}

int closed_port() {
    // The socket is bound but not put into listening state, so a connection to the port is refused
    // at once rather than left waiting.
    const auto [fd, port] = bound_loopback_socket();
    ::close(fd);
    return port;
}

// The kernel completes the TCP handshakes of the backlog; nothing ever reads them.
SilentListener::SilentListener() {
    std::tie(fd_, port_) = bound_loopback_socket();
    // With no accept call, up to about 16 clients connect at TCP level and then wait for a TLS
    // reply that does not come.
    if (::listen(fd_, 16) != 0) {
        ::close(fd_);
        fail("cannot listen");
    }
}

SilentListener::~SilentListener() { ::close(fd_); }

}  // namespace korvale::testing_support
