#include "app/window_host.hpp"
#include "app/icon.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/error.hpp"
#include "base/messages.hpp"
#include "json/json.hpp"
#include "platform/secure_storage.hpp"
#include "shell/assets.hpp"
#include "shell/backend.hpp"
#include "shell/chooser.hpp"
#include "shell/commands.hpp"
#include "shell/dialogs.hpp"
#include "shell/window_state.hpp"

namespace korvale::app {

namespace {

constexpr const char* kLabel = "main";
constexpr int kWidth = 1280;
constexpr int kHeight = 850;
constexpr int kMinWidth = 840;
constexpr int kMinHeight = 640;
// The one page of the window; its listeners are dropped on every reload.
constexpr const char* kClient = "main";

// ------------------------------------------------------------ the C boundary

// Every callback from C code runs its body through guarded(): an exception
// stops there, is reported on standard error, and the callback gives
// `otherwise`. Nothing unwinds through GTK or reaches std::terminate.
void report(const char* what) noexcept {
    try {
        std::cerr << "korvale: " << what << ": " << current_error().full_text() << std::endl;
    } catch (...) {
    }
}

template <class F>
void guarded(const char* what, F&& body) noexcept {
    try {
        body();
    } catch (...) {
        report(what);
    }
}

template <class R, class F>
R guarded(const char* what, R otherwise, F&& body) noexcept {
    try {
        return body();
    } catch (...) {
        report(what);
    }
    return otherwise;
}

// Hands `item` to the main loop: GLib holds it from here until the idle
// callback takes it back and runs `Run` on it (guarded). The only place an
// owned object crosses into C.
template <class T, void (*Run)(T&)>
gboolean run_posted(gpointer data) noexcept {
    std::unique_ptr<T> item(static_cast<T*>(data));
    guarded("a main-loop task failed", [&] { Run(*item); });
    return G_SOURCE_REMOVE;
}
template <auto Run, class T>
void post_to_main_loop(std::unique_ptr<T> item) {
    g_idle_add(run_posted<T, Run>, item.release());
}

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
        WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(body.size()));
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

// ------------------------------------------------------------ file dialogs

// The system's file chooser, modal to the window. Commands ask from pool
// threads; GTK is touched only on the main loop, where each dialog is shown
// without a loop of its own and answers through its response signal. When
// the main loop has ended, dialogs still open, and any asked for later,
// answer as cancelled, so no worker waits for ever.
class GtkChooser final : public shell::Chooser {
public:
    explicit GtkChooser(GtkWindow** parent) : parent_(parent) {}

    shell::ChooserAnswer choose(const shell::ChooserRequest& request) override {
        auto dialog = std::make_shared<Dialog>();
        dialog->owner = this;
        dialog->request = request;
        auto answer = dialog->promise.get_future();
        {
            std::lock_guard lock(mutex_);
            if (closed_) return shell::ChooserAnswer::cancelled();
            open_.push_back(dialog);
        }
        post_to_main_loop<show>(std::make_unique<Posted>(Posted{dialog}));
        return answer.get();
    }

    // On the main loop, once it has ended.
    void close_all() {
        std::vector<std::shared_ptr<Dialog>> open;
        {
            std::lock_guard lock(mutex_);
            closed_ = true;
            open.swap(open_);
        }
        for (auto& d : open) finish(*d, shell::ChooserAnswer::cancelled());
    }

    // The dialogs on screen now (the smoke test closes them as a person
    // would).
    std::size_t shown() const {
        std::lock_guard lock(mutex_);
        return static_cast<std::size_t>(
            std::count_if(open_.begin(), open_.end(), [](const auto& d) { return d->native != nullptr; }));
    }

private:
    struct Dialog {
        GtkChooser* owner = nullptr;
        shell::ChooserRequest request;
        std::promise<shell::ChooserAnswer> promise;
        GtkFileChooserNative* native = nullptr;
        bool answered = false;  // main loop only
    };
    struct Posted {
        std::shared_ptr<Dialog> dialog;
    };

    static GtkFileChooserAction action_of(shell::ChooserAction a) {
        switch (a) {
            case shell::ChooserAction::open_folder: return GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER;
            case shell::ChooserAction::save_file: return GTK_FILE_CHOOSER_ACTION_SAVE;
            case shell::ChooserAction::open_file: break;
        }
        return GTK_FILE_CHOOSER_ACTION_OPEN;
    }

    static void show(Posted& posted) {
        Dialog& d = *posted.dialog;
        if (d.answered) return;
        try {
            GtkChooser* self = d.owner;
            const auto& r = d.request;
            d.native = gtk_file_chooser_native_new(r.title ? r.title->c_str() : nullptr, *self->parent_,
                                                   action_of(r.action), nullptr, nullptr);
            GtkFileChooser* chooser = GTK_FILE_CHOOSER(d.native);
            gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(d.native), TRUE);
            for (const auto& f : r.filters) {
                GtkFileFilter* filter = gtk_file_filter_new();
                gtk_file_filter_set_name(filter, f.name.c_str());
                for (const auto& ext : f.extensions) gtk_file_filter_add_pattern(filter, ("*." + ext).c_str());
                gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
            }
            if (r.action == shell::ChooserAction::save_file) {
                // The save commands write over a chosen file: ask first.
                gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
                if (r.proposed_name) gtk_file_chooser_set_current_name(chooser, r.proposed_name->c_str());
            }
            if (r.start_folder) gtk_file_chooser_set_current_folder(chooser, r.start_folder->c_str());
            g_signal_connect(d.native, "response", G_CALLBACK(on_response), &d);
            gtk_native_dialog_show(GTK_NATIVE_DIALOG(d.native));
        } catch (...) {
            report("cannot show a file dialog");
            d.owner->finish(d, shell::ChooserAnswer::cancelled());
        }
    }

    static void on_response(GtkNativeDialog*, gint response, gpointer data) {
        auto& d = *static_cast<Dialog*>(data);
        guarded("cannot read the file dialog's answer", [&] {
            shell::ChooserAnswer answer = shell::ChooserAnswer::cancelled();
            if (response == GTK_RESPONSE_ACCEPT) {
                GFile* file = gtk_file_chooser_get_file(GTK_FILE_CHOOSER(d.native));
                if (file) {
                    if (char* path = g_file_get_path(file)) {
                        answer = shell::ChooserAnswer::path(path);
                        g_free(path);
                    } else if (char* uri = g_file_get_uri(file)) {
                        answer = shell::ChooserAnswer::url(uri);
                        g_free(uri);
                    }
                    g_object_unref(file);
                }
            }
            d.owner->finish(d, std::move(answer));
        });
    }

    // On the main loop: answers the command once and lets the dialog go.
    void finish(Dialog& d, shell::ChooserAnswer answer) {
        if (d.answered) return;
        d.answered = true;
        if (d.native) {
            g_signal_handlers_disconnect_by_data(d.native, &d);
            gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(d.native));
            g_object_unref(d.native);
            d.native = nullptr;
        }
        d.promise.set_value(std::move(answer));
        std::lock_guard lock(mutex_);
        std::erase_if(open_, [&](const auto& p) { return p.get() == &d; });
    }

    GtkWindow** parent_;
    mutable std::mutex mutex_;
    bool closed_ = false;
    std::vector<std::shared_ptr<Dialog>> open_;
};

// ------------------------------------------------------------ the window

struct Window;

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

struct PendingEvent {
    Window* window;
    shell::Delivery delivery;
};

struct Window {
    WindowOptions options;
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    GtkWidget* about_item = nullptr;
    std::string page_prefix;  // "korvale://localhost/", or the development URL
    std::string page_origin;
    std::unique_ptr<shell::WorkerPool> pool;
    std::unique_ptr<shell::EventHub> events;
    std::unique_ptr<shell::SystemLauncher> launcher;
    std::unique_ptr<shell::CommandTable> table;
    GtkWindow* parent = nullptr;  // the dialogs' owner while the window exists
    std::shared_ptr<GtkChooser> chooser;
    std::filesystem::path state_file;  // empty: the state is not kept
    shell::WindowStates states;
    std::optional<gboolean> system_prefers_dark;
    // Smoke test progress.
    bool page_loaded = false;
    std::atomic<bool> language_set{false};
    bool dialog_closed = false;
    bool smoke_done = false;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
};

bool is_app_page(const Window* w, std::string_view uri) {
    return uri.substr(0, w->page_prefix.size()) == w->page_prefix;
}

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

gboolean relabel_menu(gpointer data) {
    guarded("cannot relabel the menu", [&] {
        auto* w = static_cast<Window*>(data);
        if (w->about_item)
            gtk_menu_item_set_label(GTK_MENU_ITEM(w->about_item), english() ? "About korvale" : "O programie korvale");
    });
    return G_SOURCE_REMOVE;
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

void deliver_event(PendingEvent& p) {
    Window* w = p.window;
    if (!w->view || p.delivery.client != kClient) return;
    std::string script = "window.__KORVALE_HOST__ && window.__KORVALE_HOST__.deliver(" +
                         std::to_string(p.delivery.handler) + ", " + shell::page_json(p.delivery.message) + ");";
    webkit_web_view_evaluate_javascript(w->view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

void set_window_theme(Window* w, const std::optional<std::string>& value) {
    GtkSettings* settings = gtk_settings_get_default();
    if (!settings) return;
    if (!w->system_prefers_dark) {
        gboolean now = FALSE;
        g_object_get(settings, "gtk-application-prefer-dark-theme", &now, nullptr);
        w->system_prefers_dark = now;
    }
    gboolean dark = value ? (*value == "dark") : *w->system_prefers_dark;
    g_object_set(settings, "gtk-application-prefer-dark-theme", dark, nullptr);
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    guarded("cannot follow the page load", [&] {
        auto* w = static_cast<Window*>(data);
        if (event == WEBKIT_LOAD_STARTED) {
            w->page_loaded = false;
            w->events->forget_client(kClient);
        } else if (event == WEBKIT_LOAD_FINISHED) {
            w->page_loaded = true;
        }
    });
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
    auto* w = static_cast<Window*>(data);
    // Nothing before the decision throws; the rest is guarded.
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        return FALSE;
    }
    auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
    WebKitURIRequest* req = webkit_navigation_action_get_request(action);
    std::string_view uri = webkit_uri_request_get_uri(req);
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && is_app_page(w, uri)) {
        webkit_policy_decision_use(decision);
        return TRUE;
    }
    // The window shows only the application; a link that would leave it
    // goes to the system's browser instead, when it is a web or mail link.
    webkit_policy_decision_ignore(decision);
    if (webkit_navigation_action_is_user_gesture(action)) {
        guarded("cannot open a link", [&] { shell::open_with_system(*w->launcher, std::string(uri)); });
    }
    return TRUE;
}

// The work area of the primary monitor (the first where none is primary);
// zero when the display has none.
shell::WindowSize work_area() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return {};
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (!monitor && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
    if (!monitor) return {};
    GdkRectangle area{};
    gdk_monitor_get_workarea(monitor, &area);
    return {static_cast<std::uint32_t>(std::max(area.width, 0)), static_cast<std::uint32_t>(std::max(area.height, 0))};
}

void remember_geometry(Window* w) {
    auto& s = w->states[kLabel];
    GdkWindow* gdk = gtk_widget_get_window(w->window);
    GdkWindowState flags = gdk ? gdk_window_get_state(gdk) : GdkWindowState(0);
    s.maximized = (flags & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    s.fullscreen = (flags & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    s.decorated = gtk_window_get_decorated(GTK_WINDOW(w->window));
    s.visible = true;
    if (!s.maximized && !s.fullscreen) {
        int width = 0, height = 0, x = 0, y = 0;
        gtk_window_get_size(GTK_WINDOW(w->window), &width, &height);
        s.width = static_cast<std::uint32_t>(std::max(width, kMinWidth));
        s.height = static_cast<std::uint32_t>(std::max(height, kMinHeight));
        // A Wayland client cannot read its position: keep the stored one
        // rather than overwrite it with zeros.
        GdkDisplay* display = gtk_widget_get_display(w->window);
        bool wayland = display && g_strcmp0(G_OBJECT_TYPE_NAME(display), "GdkWaylandDisplay") == 0;
        if (!wayland) {
            gtk_window_get_position(GTK_WINDOW(w->window), &x, &y);
            s.prev_x = s.x;
            s.prev_y = s.y;
            s.x = x;
            s.y = y;
        }
    }
}

void save_state(Window* w) {
    if (w->state_file.empty()) return;
    guarded("cannot save the window state", [&] { shell::save_window_states(w->state_file, w->states); });
}

gboolean on_configure(GtkWidget*, GdkEvent*, gpointer data) {
    guarded("cannot read the window geometry", [&] { remember_geometry(static_cast<Window*>(data)); });
    return FALSE;
}

// A terminal's Ctrl+C or a session's SIGTERM closes the window the same way
// as its close button, so the window state is kept.
gboolean on_quit_signal(gpointer) {
    gtk_main_quit();
    return G_SOURCE_REMOVE;
}

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* w = static_cast<Window*>(data);
    guarded("cannot read the window geometry", [&] { remember_geometry(w); });
    save_state(w);
    return FALSE;
}

void on_destroy(GtkWidget*, gpointer data) {
    auto* w = static_cast<Window*>(data);
    w->window = nullptr;
    w->parent = nullptr;
    w->view = nullptr;
    w->about_item = nullptr;
    gtk_main_quit();
}

void on_about(GtkMenuItem*, gpointer data) {
    guarded("cannot announce the about item", [&] {
        auto* w = static_cast<Window*>(data);
        shell::menu_event(*w->events, "about");
    });
}

// The application icon from the program itself, so that a window started
// from the build tree has it too; installed, the desktop entry names the
// same icon in the theme.
void set_window_icon(GtkWindow* window) {
    GError* error = nullptr;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_mime_type("image/svg+xml", &error);
    if (loader == nullptr) {
        std::cerr << "korvale: no SVG image loader, the window has no icon: " << error->message << std::endl;
        g_error_free(error);
        return;
    }
    const auto* bytes = reinterpret_cast<const guchar*>(kIconSvg.data());
    if (gdk_pixbuf_loader_write(loader, bytes, kIconSvg.size(), &error) && gdk_pixbuf_loader_close(loader, &error)) {
        gtk_window_set_icon(window, gdk_pixbuf_loader_get_pixbuf(loader));
    } else {
        std::cerr << "korvale: the window icon cannot be read: " << error->message << std::endl;
        g_error_free(error);
        gdk_pixbuf_loader_close(loader, nullptr);
    }
    g_object_unref(loader);
}

GtkWidget* build_menu(Window* w) {
    GtkWidget* bar = gtk_menu_bar_new();
    GtkWidget* top = gtk_menu_item_new_with_label("korvale");
    GtkWidget* menu = gtk_menu_new();
    // Polish until the page tells the back end its language.
    GtkWidget* about = gtk_menu_item_new_with_label("O programie korvale");
    w->about_item = about;
    g_signal_connect(about, "activate", G_CALLBACK(on_about), w);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), about);
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(top), menu);
    gtk_menu_shell_append(GTK_MENU_SHELL(bar), top);
    return bar;
}

// Whether the machine has a GPU that WebKit can render with. Without one (a
// virtual machine, Xvfb), WebKit's accelerated path composites every frame
// on Mesa's software rasteriser and copies it between its processes, which
// takes several times as long as its plain painting.
bool has_render_node() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
        if (entry.path().filename().string().starts_with("renderD")) return true;
    }
    return false;
}

// The smoke script answers null while its checks are under way, "ok" when
// they passed, or the reason of the first that failed.
void smoke_answer(GObject* object, GAsyncResult* result, Window* w) {
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(object), result, &error);
    std::optional<std::string> answer;
    if (value) {
        if (jsc_value_is_string(value)) {
            char* text = jsc_value_to_string(value);
            answer = text;
            g_free(text);
        }
        g_object_unref(value);
    }
    if (error) g_error_free(error);
    if (!answer) return;  // the next tick asks again
    if (*answer != "ok") {
        std::cerr << "smoke: failed: " << *answer << std::endl;
    } else if (!w->dialog_closed) {
        std::cerr << "smoke: failed: pick_adif answered, but no file dialog was seen and closed" << std::endl;
    } else {
        std::cout << "smoke: page rendered under its content policy, set_language reached the back end (English "
                  << (english() ? "on" : "off")
                  << "), desktop_request answered, a file dialog opened and Escape closed it" << std::endl;
        w->smoke_done = true;
    }
    gtk_main_quit();
}

void smoke_result(GObject* object, GAsyncResult* result, gpointer data) {
    guarded("the smoke check failed", [&] { smoke_answer(object, result, static_cast<Window*>(data)); });
}

// The dialogs of GtkFileChooserNative without a portal are file chooser
// dialogs of this process. The key goes through GTK's own event handling,
// as the keyboard's would.
void press_escape(GtkWidget* top) {
    GdkWindow* window = gtk_widget_get_window(top);
    GdkDisplay* display = gtk_widget_get_display(top);
    if (!window || !display) return;
    GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
    event->key.window = GDK_WINDOW(g_object_ref(window));
    event->key.send_event = TRUE;
    event->key.time = GDK_CURRENT_TIME;
    event->key.keyval = GDK_KEY_Escape;
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), GDK_KEY_Escape, &keys, &count) &&
        count > 0) {
        event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
    }
    g_free(keys);
    if (GdkSeat* seat = gdk_display_get_default_seat(display)) gdk_event_set_device(event, gdk_seat_get_keyboard(seat));
    gtk_main_do_event(event);
    gdk_event_free(event);
}

bool press_escape_on_file_dialogs() {
    GList* toplevels = gtk_window_list_toplevels();
    std::vector<GtkWidget*> dialogs;
    for (GList* l = toplevels; l != nullptr; l = l->next) {
        GtkWidget* top = GTK_WIDGET(l->data);
        if (GTK_IS_FILE_CHOOSER_DIALOG(top) && gtk_widget_get_mapped(top)) dialogs.push_back(top);
    }
    g_list_free(toplevels);
    for (GtkWidget* d : dialogs) press_escape(d);
    return !dialogs.empty();
}

gboolean smoke_step(Window* w) {
    if (w->smoke_done) return G_SOURCE_REMOVE;
    if (std::chrono::steady_clock::now() - w->started > std::chrono::seconds(60)) {
        std::cerr << "smoke: failed (page loaded: " << w->page_loaded << ", set_language: " << w->language_set.load()
                  << ")" << std::endl;
        gtk_main_quit();
        return G_SOURCE_REMOVE;
    }
    // A file dialog on screen is closed as a person would, with Escape.
    if (w->chooser->shown() > 0 && press_escape_on_file_dialogs()) w->dialog_closed = true;
    if (w->page_loaded && w->language_set)
        webkit_web_view_evaluate_javascript(w->view, w->options.smoke_check->c_str(), -1, nullptr, nullptr, nullptr,
                                            smoke_result, w);
    return G_SOURCE_CONTINUE;
}

gboolean smoke_tick(gpointer data) {
    return guarded("the smoke check failed", gboolean(G_SOURCE_REMOVE),
                   [&] { return smoke_step(static_cast<Window*>(data)); });
}

}  // namespace

int run_window(const WindowOptions& options) {
    if (!gtk_init_check(nullptr, nullptr)) {
        std::cerr << "cannot start korvale desktop: no display (try xvfb-run)" << std::endl;
        return 1;
    }
    const bool smoke = options.smoke_check.has_value();
    Window w;
    w.options = options;
    w.page_prefix = options.development ? kDevelopmentUrl : std::string(shell::kAppOrigin) + "/";
    w.page_origin = w.page_prefix.substr(0, w.page_prefix.size() - 1);
    w.pool = std::make_unique<shell::WorkerPool>();
    w.events = std::make_unique<shell::EventHub>([&w](shell::Delivery d) {
        post_to_main_loop<deliver_event>(std::make_unique<PendingEvent>(PendingEvent{&w, std::move(d)}));
    });
    w.launcher = std::make_unique<shell::SystemLauncher>();
    auto backend = shell::desktop_setup(options.data_folder, *w.events, platform::system_identity_store());
    w.table = std::make_unique<shell::CommandTable>(
        shell::Services{*w.events, *w.pool, *w.launcher, shell::Sites::built_in(),
                        [&w](std::optional<std::string> v) { set_window_theme(&w, v); }, backend});
    w.chooser = std::make_shared<GtkChooser>(&w.parent);
    w.table->services().chooser = w.chooser;
    shell::add_shell_commands(*w.table);
    shell::add_request_commands(*w.table);
    shell::add_dialog_commands(*w.table);

    // Storage must outlive restarts: the page keeps unsent contacts there.
    std::string web_data = (options.data_folder / "webview").string();
    std::string web_cache = (options.data_folder / "webview-cache").string();
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
        "base-data-directory", web_data.c_str(), "base-cache-directory", web_cache.c_str(), nullptr);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    for (const char* scheme : {"korvale", "ipc"}) {
        webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
    }
    webkit_web_context_register_uri_scheme(context, "korvale", on_app_scheme, &w, nullptr);
    webkit_web_context_register_uri_scheme(context, "ipc", on_ipc_scheme, &w, nullptr);

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    std::string script_text = shell::host_script(shell::HostConfig{std::string(shell::kIpcBase), std::nullopt});
    // Match patterns carry no port; the navigation policy keeps the view on
    // the page's own address.
    std::string allowed = options.development ? "http://127.0.0.1/*" : w.page_prefix + "*";
    const char* allow[] = {allowed.c_str(), nullptr};
    WebKitUserScript* script = webkit_user_script_new(script_text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);

    w.view = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, nullptr));
    WebKitSettings* settings = webkit_web_view_get_settings(w.view);
    webkit_settings_set_enable_developer_extras(settings, g_getenv("KORVALE_WEB_INSPECTOR") != nullptr);
    if (!has_render_node())
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    // The smoke test reads the page's console for the reason of a failure.
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, smoke);
    g_signal_connect(w.view, "load-changed", G_CALLBACK(on_load_changed), &w);
    g_signal_connect(w.view, "decide-policy", G_CALLBACK(on_decide_policy), &w);

    w.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    w.parent = GTK_WINDOW(w.window);
    gtk_window_set_title(GTK_WINDOW(w.window), "korvale");
    set_window_icon(GTK_WINDOW(w.window));
    GdkGeometry hints{};
    hints.min_width = kMinWidth;
    hints.min_height = kMinHeight;
    gtk_window_set_geometry_hints(GTK_WINDOW(w.window), nullptr, &hints, GDK_HINT_MIN_SIZE);

    try {
        w.state_file = shell::window_state_path();
        w.states = shell::load_window_states(w.state_file);
    } catch (...) {
        // Without a config folder the window opens as new and keeps nothing.
        report("cannot find the window state");
    }
    const shell::WindowSize area = work_area();
    const shell::WindowSize least{static_cast<std::uint32_t>(kMinWidth), static_cast<std::uint32_t>(kMinHeight)};
    if (auto it = w.states.find(kLabel); it != w.states.end()) {
        shell::WindowState s = shell::usable(it->second, kMinWidth, kMinHeight);
        it->second = s;
        const shell::WindowSize size = shell::fitted({s.width, s.height}, area, least);
        gtk_window_set_default_size(GTK_WINDOW(w.window), static_cast<int>(size.width), static_cast<int>(size.height));
        gtk_window_move(GTK_WINDOW(w.window), s.x, s.y);
        gtk_window_set_decorated(GTK_WINDOW(w.window), s.decorated);
        if (s.maximized) gtk_window_maximize(GTK_WINDOW(w.window));
        if (s.fullscreen) gtk_window_fullscreen(GTK_WINDOW(w.window));
    } else {
        const shell::WindowSize size =
            shell::fitted({static_cast<std::uint32_t>(kWidth), static_cast<std::uint32_t>(kHeight)}, area, least);
        gtk_window_set_default_size(GTK_WINDOW(w.window), static_cast<int>(size.width), static_cast<int>(size.height));
    }

    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_pack_start(GTK_BOX(box), build_menu(&w), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), GTK_WIDGET(w.view), TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(w.window), box);
    g_signal_connect(w.window, "configure-event", G_CALLBACK(on_configure), &w);
    g_signal_connect(w.window, "window-state-event", G_CALLBACK(on_configure), &w);
    g_signal_connect(w.window, "delete-event", G_CALLBACK(on_delete), &w);
    g_signal_connect(w.window, "destroy", G_CALLBACK(on_destroy), &w);

    webkit_web_view_load_uri(w.view, options.development ? kDevelopmentUrl
                                                         : (std::string(shell::kAppOrigin) + "/index.html").c_str());
    gtk_widget_show_all(w.window);
    gtk_widget_grab_focus(GTK_WIDGET(w.view));

    if (smoke) g_timeout_add(100, smoke_tick, &w);
    g_unix_signal_add(SIGINT, on_quit_signal, nullptr);
    g_unix_signal_add(SIGTERM, on_quit_signal, nullptr);
    gtk_main();

    if (!smoke) {
        if (w.window && gtk_widget_get_realized(w.window)) remember_geometry(&w);
        save_state(&w);
    }
    // Stop answering before the pieces the answers use go away; a dialog
    // still open answers as cancelled, so its command can end.
    w.chooser->close_all();
    w.pool->shutdown();
    backend->registry->close_logbooks();
    w.table.reset();
    w.pool.reset();
    w.view = nullptr;
    g_object_unref(content);
    g_object_unref(context);
    g_object_unref(data);
    return smoke && !w.smoke_done ? 1 : 0;
}

}  // namespace korvale::app
