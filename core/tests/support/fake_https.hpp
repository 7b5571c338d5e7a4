#pragma once
// Outside HTTPS services faked on 127.0.0.1 for tests. A TestAuthority is a
// certificate authority made at test time (its PEM files in a temporary
// folder); a FakeHttps server presents a leaf it signed for 127.0.0.1 and
// localhost, answers the routes a test registers and records every request.
// Point a client at it with http::curl_client_trusting(authority.ca_file())
// or, for a whole back end, KORVALE_CA_FILE and KORVALE_SERVICE_<NAME>.
//
//   TestAuthority ca;
//   FakeHttps server(ca);
//   server.route("GET", "/xml/current/", Route{.body = "<QRZDatabase/>", .content_type = "text/xml"});
//   ... http::curl_client_trusting(ca.ca_file()) against server.url("/xml/current/?s=1") ...
//   EXPECT_EQ(server.requests().at(0).query, "s=1");
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvale::testing_support {

class TestAuthority {
public:
    // A new key pair and self-signed certificate, and a leaf for 127.0.0.1
    // (an IP SAN) and localhost signed by it.
    explicit TestAuthority(std::string name = "korvale test authority");
    ~TestAuthority();
    TestAuthority(const TestAuthority&) = delete;
    TestAuthority& operator=(const TestAuthority&) = delete;

    const std::string& ca_file() const { return ca_file_; }      // the authority's certificate, PEM
    const std::string& leaf_cert() const { return leaf_cert_; }  // the leaf's certificate, PEM
    const std::string& leaf_key() const { return leaf_key_; }    // the leaf's private key, PEM

private:
    std::filesystem::path folder_;
    std::string ca_file_, leaf_cert_, leaf_key_;
};

using FakeHeaders = std::vector<std::pair<std::string, std::string>>;

struct RecordedRequest {
    std::string method;
    std::string path;
    std::string query;  // as sent, without the "?"
    FakeHeaders headers;
    std::string body;  // empty for a multipart form, which the server reads into form
    struct FormPart {
        std::string name, content, filename, content_type;
    };
    std::vector<FormPart> form;  // the parts of a multipart/form-data body, by name
    // The first header of that name, ASCII case ignored; empty when absent.
    std::string header(std::string_view name) const;
};

// What one method and path answer. Switches combine where they make sense.
struct Route {
    int status = 200;
    std::string body{};
    // Empty: the answer carries no Content-Type at all.
    std::string content_type = "text/plain; charset=utf-8";
    FakeHeaders headers{};
    // A generated body of this many bytes ('x'), instead of `body`.
    std::optional<std::size_t> body_size{};
    // Sends the body in chunks, declaring no length.
    bool chunked = false;
    // Declares the whole body, sends this many bytes of it, then closes.
    std::optional<std::size_t> truncate_after{};
    // Holds the head back this long (until the server stops, at most).
    std::optional<std::chrono::milliseconds> hold_head{};
    // Sends this many body bytes, then stalls until the server stops.
    std::optional<std::size_t> stall_after{};
    // Computes the answer from the request; the fields above then hold what it returns.
    std::function<Route(const RecordedRequest&)> handler{};

    // An HTML error page with that status.
    static Route html_error(int status);
    // A redirect (302 unless given) to the location; its body says where.
    static Route redirect(std::string location, int status = 302);
};

class FakeHttps {
public:
    // Listens on 127.0.0.1 on a free port with the authority's leaf.
    explicit FakeHttps(const TestAuthority& authority);
    ~FakeHttps();
    FakeHttps(const FakeHttps&) = delete;
    FakeHttps& operator=(const FakeHttps&) = delete;

    int port() const;
    std::string origin() const;                      // "https://127.0.0.1:<port>"
    std::string url(std::string_view target) const;  // origin() + target, target starting with "/"

    // Adds or replaces the route of a method ("GET", "POST", ...) and a path
    // (without the query). Requests of no route get 404 "no route".
    void route(std::string method, std::string path, Route route);
    std::vector<RecordedRequest> requests() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// A loopback port nothing listens on (bound once, then closed).
int closed_port();

// The pairs of an application/x-www-form-urlencoded text (a query or a
// form body), in order: "+" is a space, %XX a byte, anything else stays.
// The fakes read forms with this, not with the client's own encoder.
std::vector<std::pair<std::string, std::string>> read_form(std::string_view text);
// ASCII letters in upper case, every other byte unchanged.
std::string fake_upper(std::string s);
// And in lower case.
std::string fake_lower(std::string s);
// The ADIF field of that name in an uploaded record, or empty.
std::string fake_field(const std::map<std::string, std::string>& record, const std::string& name);

// A loopback port that takes TCP connections and never says a word, so a
// client's TLS set-up waits until its limit.
class SilentListener {
public:
    SilentListener();
    ~SilentListener();
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

}  // namespace korvale::testing_support
