#include "app/scheme_requests.hpp"

#include <libsoup/soup.h>

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/main_loop.hpp"
#include "app/menus.hpp"
#include "json/json.hpp"
#include "shell/assets.hpp"
#include "shell/commands.hpp"

namespace korvale::app {

namespace {

using Headers = std::vector<std::pair<std::string, std::string>>;

// The page waits on every request of the window's schemes until it is
// finished. A SchemeRequest holds one reference to such a request and
// finishes it exactly once: through finish() or not_found(), or, when it
// goes away unfinished (an exception, a reply that never came), with an
// error: a command request (one with an origin) answers kNoAnswer, a file
// request fails. Only the main loop uses one; a command's request travels,
// unused, inside its answer function and through post_to_main_loop.
class SchemeRequest {
public:
    SchemeRequest(WebKitURISchemeRequest* request, std::string origin)
        : request_(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request))), origin_(std::move(origin)) {}
    SchemeRequest(SchemeRequest&&) noexcept = default;
    SchemeRequest& operator=(SchemeRequest&&) = delete;
    ~SchemeRequest() {
        if (!request_) return;
        guarded("cannot answer a request that had no reply", [&] {
            if (origin_.empty()) {
                fail(G_IO_ERROR_FAILED, "the file could not be served");
            } else {
                finish(500, json::write_compact(json::Value(shell::kNoAnswer)), "application/json", {});
            }
        });
    }

    WebKitURISchemeRequest* get() const noexcept { return request_.get(); }

    // Adds the page's origin to the headers of a command answer.
    void finish(int status, std::string body, const std::string& type, const Headers& headers) {
        // The response takes the text as it stands: a large reply is not
        // copied again on the main loop.
        auto* held = new std::string(std::move(body));
        GBytes* bytes = g_bytes_new_with_free_func(held->data(), held->size(), free_text, held);
        GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
        WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(held->size()));
        webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), nullptr);
        webkit_uri_scheme_response_set_content_type(response, type.c_str());
        SoupMessageHeaders* h = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
        // With headers of its own the response takes its type from them.
        soup_message_headers_append(h, "Content-Type", type.c_str());
        if (!origin_.empty()) soup_message_headers_append(h, "Access-Control-Allow-Origin", origin_.c_str());
        for (const auto& [k, v] : headers) soup_message_headers_append(h, k.c_str(), v.c_str());
        webkit_uri_scheme_response_set_http_headers(response, h);  // takes ownership of h
        webkit_uri_scheme_request_finish_with_response(request_.get(), response);
        request_.reset();
        g_object_unref(response);
        g_object_unref(stream);
        g_bytes_unref(bytes);
    }

    // WebKit lets the text go on the main loop: the heap is given back at
    // the next request rather than here, where it would stall the window.
    static void free_text(gpointer text) noexcept { delete static_cast<std::string*>(text); }

    void not_found() { fail(G_IO_ERROR_NOT_FOUND, "not found"); }

private:
    void fail(GIOErrorEnum code, const char* why) {
        GError* error = g_error_new_literal(G_IO_ERROR, code, why);
        webkit_uri_scheme_request_finish_error(request_.get(), error);
        request_.reset();
        g_error_free(error);
    }

    struct Unref {
        void operator()(WebKitURISchemeRequest* r) const noexcept { g_object_unref(r); }
    };
    std::unique_ptr<WebKitURISchemeRequest, Unref> request_;
    std::string origin_;
};

// A command's request and, once the table has answered, its reply written
// out (on the thread that answered, so the main loop only hands it over).
struct PendingReply {
    explicit PendingReply(SchemeRequest r) : request(std::move(r)) {}

    SchemeRequest request;
    std::chrono::steady_clock::time_point began = std::chrono::steady_clock::now();
    bool written = false;
    int status = 200;
    std::string body;
    std::string type;
    std::string timing;

    void write(const shell::Reply& reply) {
        const auto answered = std::chrono::steady_clock::now();
        body = reply.body();
        status = reply.ok ? 200 : 400;
        type = reply.bytes ? "application/octet-stream" : "application/json";
        timing = shell::server_timing(began, answered, std::chrono::steady_clock::now());
        written = true;
    }
};

void serve_app_file(SchemeRequest& request) {
    const char* path = webkit_uri_scheme_request_get_path(request.get());
    const shell::Asset* asset = shell::find_asset(path ? path : "/");
    if (!asset) return request.not_found();
    Headers headers = {
        {"Content-Security-Policy", std::string(shell::kContentPolicy)},
        {"X-Content-Type-Options", "nosniff"},
    };
    std::string body = shell::contents(*asset);
    if (asset->key == "/index.html") {
        // The policy also travels in the page itself, so it holds whether or
        // not the web view applies headers of a custom scheme.
        body = shell::with_head_first(body, "<meta http-equiv=\"Content-Security-Policy\" content=\"" +
                                                std::string(shell::kContentPolicy) + "\">");
    }
    request.finish(200, std::move(body), std::string(asset->mime), headers);
}

// On the main loop. A reply that could not be written leaves the request
// unfinished, and its owner answers kNoAnswer as it goes.
void deliver_reply(PendingReply& p) {
    if (!p.written) return;
    p.request.finish(p.status, std::move(p.body), p.type,
                     {{"Cache-Control", "no-store"},
                      {"Server-Timing", p.timing},
                      {"Access-Control-Expose-Headers", "Server-Timing"}});
}

std::string read_body(WebKitURISchemeRequest* request) {
    std::string body;
    GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
    if (!stream) return body;
    char buffer[16384];
    for (;;) {
        gssize n = g_input_stream_read(stream, buffer, sizeof buffer, nullptr, nullptr);
        if (n <= 0) break;
        body.append(buffer, static_cast<std::size_t>(n));
    }
    g_object_unref(stream);
    return body;
}

void answer_command(Window* w, std::unique_ptr<PendingReply> pending) {
    auto refuse = [&](const char* why) {
        pending->request.finish(403, json::write_compact(json::Value(why)), "application/json", {});
    };
    WebKitURISchemeRequest* request = pending->request.get();
    // Commands are for the application's own page only.
    WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
    const char* page = view ? webkit_web_view_get_uri(view) : nullptr;
    if (view != w->view || !page || !is_app_page(w, page)) return refuse("commands are refused to this page");
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    if (!method || std::string_view(method) != "POST") return refuse("commands are sent with POST");

    const char* path = webkit_uri_scheme_request_get_path(request);
    std::string name;
    if (path && *path == '/') {
        char* decoded = g_uri_unescape_string(path + 1, nullptr);
        if (decoded) {
            name = decoded;
            g_free(decoded);
        }
    }
    auto args = shell::parse_call_arguments(read_body(request));
    if (!args) {
        pending->write(shell::Reply::failure_text(std::string(shell::kArgumentsNotJson)));
        return deliver_reply(*pending);
    }
    bool is_language = name == "set_language";
    // The table answers exactly once, on this thread or a worker; the reply
    // travels to the main loop, the only place the web view is touched.
    w->table->invoke(shell::Call{name, std::move(*args), kClient},
                     [w, is_language, pending = std::move(pending)](shell::Reply reply) mutable {
                         if (is_language && reply.ok) {
                             w->language_set = true;
                             g_idle_add(relabel_menu, w);
                         }
                         guarded("cannot write a command's reply", [&] { pending->write(reply); });
                         post_to_main_loop<deliver_reply>(std::move(pending));
                     });
}

}  // namespace

bool is_app_page(const Window* w, std::string_view uri) {
    return uri.substr(0, w->page_prefix.size()) == w->page_prefix;
}

void on_app_scheme(WebKitURISchemeRequest* request, gpointer) {
    guarded("cannot serve a page file", [&] {
        SchemeRequest owned(request, "");
        serve_app_file(owned);
    });
}

void on_ipc_scheme(WebKitURISchemeRequest* request, gpointer data) {
    guarded("cannot answer a command", [&] {
        auto* w = static_cast<Window*>(data);
        answer_command(w, std::make_unique<PendingReply>(SchemeRequest(request, w->page_origin)));
    });
}

}  // namespace korvale::app
