#include "shell/browser_host.hpp"

#include <algorithm>
#include <chrono>
#include <future>
#include <iostream>

#include <fmt/format.h>
#include <httplib.h>

#include "base/encoding.hpp"
#include "base/error.hpp"
#include "base/hash.hpp"
#include "base/text.hpp"
#include "base/threads.hpp"
#include "shell/assets.hpp"

namespace korvale::shell {

namespace {

// Events wait here at most this long for their stream to connect before the
// queue is capped; a page that never opens its stream must not grow memory.
constexpr std::size_t kMaxPending = 1024;

bool same_text(const std::string& a, const std::string& b) {
    return a.size() == b.size() && constant_time_equal(as_bytes(a), as_bytes(b));
}

// httplib compresses every text body when the browser accepts it, with
// brotli at its slowest setting: on the loopback that costs seconds for a
// large reply and gains nothing. A reply given with its length goes out as
// it stands.
// `bytes` must outlive the reply or be kept alive by `keep`.
void send_sized(httplib::Response& res, std::string_view bytes, const std::string& type,
                std::shared_ptr<const void> keep = {}) {
    res.set_content_provider(bytes.size(), type,
                             [bytes, keep](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                 return sink.write(bytes.data() + offset, std::min(length, bytes.size() - offset));
                             });
}

void send_plain(httplib::Response& res, std::string body, const std::string& type) {
    if (body.empty()) {
        res.set_content(body, type);
        return;
    }
    std::shared_ptr<const std::string> held(new std::string(std::move(body)), free_written_reply);
    send_sized(res, *held, type, held);
}

// Whether the request's Accept-Encoding takes brotli ("br", not "br;q=0").
bool accepts_brotli(const httplib::Request& req) {
    const std::string header = req.get_header_value("Accept-Encoding");
    std::string_view rest = header;
    while (!rest.empty()) {
        auto comma = rest.find(',');
        std::string_view item = text::trim(rest.substr(0, comma));
        rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
        auto semi = item.find(';');
        if (!text::ascii_iequals(text::trim(item.substr(0, semi)), "br")) continue;
        if (semi == std::string_view::npos) return true;
        std::string_view q = text::trim(item.substr(semi + 1));
        return !(q.starts_with("q=0") && q.find_first_not_of("0.", 2) == std::string_view::npos);
    }
    return false;
}

// The page's files are stored brotli-packed: a browser that takes brotli
// gets the stored bytes as they are. Given to set_content, the library would
// unpack nothing and pack again at its slowest setting, seconds of CPU for
// the largest script at every load.
void send_asset(const httplib::Request& req, httplib::Response& res, const Asset& asset) {
    res.set_header("Vary", "Accept-Encoding");
    if (!accepts_brotli(req)) {
        send_plain(res, contents(asset), std::string(asset.mime));
        return;
    }
    res.set_header("Content-Encoding", "br");
    send_sized(res, asset.packed, std::string(asset.mime));  // carried in the executable
}

void refuse(httplib::Response& res, int status, const char* why) {
    res.status = status;
    res.set_content(why, "text/plain; charset=utf-8");
}

}  // namespace

std::optional<ChooserAnswer> parse_chooser_answer(std::string_view body) {
    auto value = parse_call_arguments(body);
    if (!value || !value->is_object() || value->members().size() != 1) return std::nullopt;
    const json::Member& m = value->members().front();
    if (m.key == "cancel" && m.value.is_bool() && m.value.as_bool()) return ChooserAnswer::cancelled();
    if (!m.value.is_string()) return std::nullopt;
    if (m.key == "path") return ChooserAnswer::path(m.value.as_string());
    if (m.key == "url") return ChooserAnswer::url(m.value.as_string());
    return std::nullopt;
}

BrowserHost::BrowserHost() : server_(std::make_unique<httplib::Server>()) {}

BrowserHost::~BrowserHost() { stop(); }

bool BrowserHost::request_allowed(const std::string& host, const std::string& origin, bool needs_origin) const {
    const std::string self = fmt::format("127.0.0.1:{}", port_);
    if (host != self) return false;
    if (origin.empty()) return !needs_origin;
    return origin == "http://" + self;
}

std::string BrowserHost::start() {
    if (!table_) throw Error("browser host has no command table");
    secret_ = hex_encode(random_bytes(32));
    // Each open page holds one thread for its event stream, and browsers
    // keep several connections alive besides.
    server_->new_task_queue = [] { return new httplib::ThreadPool(32); };
    server_->set_keep_alive_timeout(2);
    server_->set_payload_max_length(std::size_t{64} << 20);
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw Error("cannot bind the loopback host");
    routes();
    thread_ = spawn_named("korvale-host", [this] {
        server_->listen_after_bind();
        listen_ended_ = true;
    });
    return fmt::format("http://127.0.0.1:{}/{}/", port_, secret_);
}

void BrowserHost::stop() {
    {
        std::lock_guard lock(streams_mutex_);
        stopping_ = true;
    }
    streams_cv_.notify_all();
    if (server_ && thread_.joinable()) {
        // The server ignores a stop that comes before it listens, and would
        // then listen on for ever: a host stopped at once (its window closed
        // as it opened) waits for it to begin or to fail.
        while (!server_->is_running() && !listen_ended_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        server_->stop();
    }
    if (thread_.joinable()) thread_.join();
}

void BrowserHost::deliver(Delivery d) {
    std::string message = page_json(d);
    {
        std::lock_guard lock(streams_mutex_);
        auto& s = streams_[d.client];
        if (s.pending.size() >= kMaxPending) s.pending.pop_front();
        s.pending.push_back(std::move(message));
    }
    streams_cv_.notify_all();
}

void BrowserHost::routes() {
    const std::string prefix = "/" + secret_;

    server_->set_pre_routing_handler([this, prefix](const httplib::Request& req, httplib::Response& res) {
        bool is_post = req.method == "POST";
        if (!request_allowed(req.get_header_value("Host"), req.get_header_value("Origin"), is_post)) {
            refuse(res, 403, "forbidden");
            return httplib::Server::HandlerResponse::Handled;
        }
        // The secret is the first path segment; compare it whole and in
        // constant time.
        std::string_view path = req.path;
        std::string first;
        if (path.size() > 1) {
            auto end = path.find('/', 1);
            first = std::string(path.substr(0, end));
        }
        if (!same_text(first, prefix)) {
            refuse(res, 403, "forbidden");
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });

    server_->Get(prefix + "/korvale-host.js", [this, prefix](const httplib::Request&, httplib::Response& res) {
        res.set_header("Cache-Control", "no-store");
        res.set_content(host_script(HostConfig{prefix + "/ipc/", prefix + "/events"}),
                        "text/javascript; charset=utf-8");
    });

    server_->Post(prefix + R"(/ipc/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
        Call call;
        // The server has decoded the path once already.
        call.command = req.matches[1];
        call.client = req.get_param_value("client");
        Reply reply;
        const auto began = std::chrono::steady_clock::now();
        if (auto args = parse_call_arguments(req.body)) {
            call.args = std::move(*args);
            // Shared with the answer, which may still be setting it when
            // this handler wakes and returns.
            auto done = std::make_shared<std::promise<Reply>>();
            auto answer = done->get_future();
            {
                std::lock_guard lock(main_);
                table_->invoke(std::move(call), [done](Reply r) { done->set_value(std::move(r)); });
            }
            reply = answer.get();
        } else {
            reply = Reply::failure_text(std::string(kArgumentsNotJson));
        }
        const auto answered = std::chrono::steady_clock::now();
        std::string body = reply.body();
        res.status = reply.ok ? 200 : 400;
        res.set_header("Cache-Control", "no-store");
        // The back end's share of the request, for the page's own timing.
        res.set_header("Server-Timing", server_timing(began, answered, std::chrono::steady_clock::now()));
        send_plain(res, std::move(body), reply.bytes ? "application/octet-stream" : "application/json");
    });

    server_->Get(prefix + "/events", [this](const httplib::Request& req, httplib::Response& res) {
        std::string client = req.get_param_value("client");
        if (client.empty()) {
            refuse(res, 400, "client missing");
            return;
        }
        {
            std::lock_guard lock(streams_mutex_);
            streams_[client].connected = true;
        }
        res.set_header("Cache-Control", "no-store");
        res.set_chunked_content_provider(
            "text/event-stream",
            [this, client](std::size_t, httplib::DataSink& sink) {
                std::unique_lock lock(streams_mutex_);
                // Short slices, so a stop or a closed page is noticed soon.
                streams_cv_.wait_for(lock, std::chrono::milliseconds(200),
                                     [&] { return stopping_ || !streams_[client].pending.empty(); });
                if (stopping_) return false;
                std::string out;
                auto& pending = streams_[client].pending;
                while (!pending.empty()) {
                    out += "data: " + pending.front() + "\n\n";
                    pending.pop_front();
                }
                lock.unlock();
                if (out.empty()) out = ": keep-alive\n\n";
                return sink.write(out.data(), out.size());
            },
            [this, client](bool) {
                {
                    std::lock_guard lock(streams_mutex_);
                    streams_.erase(client);
                }
                table_->services().events.forget_client(client);
            });
    });

    // The test hook: what the person answers the next dialog.
    server_->Post(prefix + "/test/choose", [this](const httplib::Request& req, httplib::Response& res) {
        auto answer = parse_chooser_answer(req.body);
        if (!answer) {
            refuse(res, 400, "expected {\"path\": text}, {\"url\": text} or {\"cancel\": true}");
            return;
        }
        chooser_->queue(std::move(*answer));
        res.set_header("Cache-Control", "no-store");
        res.set_content(json::write_compact(json::Value::object({{"queued", json::Value(chooser_->queued())}})),
                        "application/json");
    });

    server_->Get(prefix + "/test/dialogs", [this](const httplib::Request&, httplib::Response& res) {
        res.set_header("Cache-Control", "no-store");
        res.set_content(page_json(chooser_->shown()), "application/json");
    });

    server_->Get(prefix + R"(/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
        const Asset* asset = find_asset("/" + std::string(req.matches[1]));
        if (!asset) {
            refuse(res, 404, "not found");
            return;
        }
        res.set_header("Content-Security-Policy", std::string(kLoopbackContentPolicy));
        res.set_header("X-Content-Type-Options", "nosniff");
        if (asset->key == "/index.html") {
            res.set_header("Cache-Control", "no-store");
            res.set_content(with_head_first(contents(*asset), "<script src=\"korvale-host.js\"></script>"),
                            std::string(asset->mime));
        } else {
            send_asset(req, res, *asset);
        }
    });
}

}  // namespace korvale::shell
