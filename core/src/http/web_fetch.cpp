#include "http/web_fetch.hpp"

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

#include "base/error.hpp"
#include "base/messages.hpp"
#include "base/threads.hpp"
#include "http/service_failure.hpp"

namespace korvale::http {

namespace {

constexpr Message kServiceAnswered{"usługa odpowiedziała {}", "the service answered {}"};
constexpr Message kResponseTooLarge{"odpowiedź usługi przekracza {} MiB", "the service response exceeds {} MiB"};
struct Fetched {
    std::string body;
    std::optional<std::string> content_type;
};

Fetched fetch(const http::Client& client, const FetchRequest& request) {
    http::Request r;
    r.url = request.url;
    r.total_limit = request.time_limit;
    auto read = http::read_all(client, r, request.size_limit);
    if (!read) throw http::service_failure(read.error());
    const auto& head = read->response.head;
    // The status comes first: an error page is refused for what it is, whatever its size.
    if (head.status < 200 || head.status > 299) throw Error(format(kServiceAnswered, http::status_text(head.status)));
    if (read->problem == http::ReadProblem::too_large)
        throw Error(format(kResponseTooLarge, request.size_limit / (1024 * 1024)));
    if (read->body_failure) throw http::service_failure(*read->body_failure);
    Fetched out;
    if (auto type = head.header("Content-Type")) out.content_type = std::string(*type);
    out.body = std::move(read->response.body);
    return out;
}

// Runs one exchange on a thread of its own and gives back its result or its exception.
template <class F>
auto on_exchange_thread(F&& body) -> decltype(body()) {
    std::optional<decltype(body())> result;
    std::exception_ptr error;
    std::thread thread = spawn_named("korvale-fetch", [&] {
        try {
            result.emplace(body());
        } catch (...) {
            error = std::current_exception();
        }
    });
    thread.join();
    if (error) std::rethrow_exception(error);
    return std::move(*result);
}

class ClientFetcher final : public WebFetcher {
public:
    explicit ClientFetcher(http::Client client) : client_(std::move(client)) {}

    std::string fetch_text(const std::string& url) const override {
        return run({url, kFetchTimeLimit, kFetchSizeLimit});
    }
    std::string fetch_text_within(const std::string& url, std::chrono::milliseconds limit) const override {
        return run({url, std::min(limit, kFetchTimeLimit), kFetchSizeLimit});
    }
    std::string fetch_large(const std::string& url, std::uint64_t body_limit) const override {
        return run({url, std::chrono::seconds(120), body_limit});
    }

private:
    std::string run(const FetchRequest& request) const { return fetch_decoded_text_blocking(client_, request); }

    http::Client client_;
};

}  // namespace

Bytes fetch_bytes(const http::Client& client, const FetchRequest& request) {
    return to_bytes(fetch(client, request).body);
}

std::string fetch_decoded_text(const http::Client& client, const FetchRequest& request) {
    const auto fetched = fetch(client, request);
    return http::decode_body(fetched.content_type, fetched.body);
}

std::string fetch_decoded_text_blocking(const http::Client& client, const FetchRequest& request) {
    return on_exchange_thread([&] { return fetch_decoded_text(client, request); });
}

Bytes http_get(const http::Client& client, const std::string& url) {
    return on_exchange_thread([&] { return fetch_bytes(client, FetchRequest{url}); });
}

std::shared_ptr<const WebFetcher> web_fetcher(http::Client client) {
    return std::make_shared<ClientFetcher>(std::move(client));
}

}  // namespace korvale::http
