#include "app/window_host.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "base/error.hpp"
#include "base/messages.hpp"
#include "shell/assets.hpp"
#include "shell/commands.hpp"
#include "shell/window_state.hpp"

namespace korvale::app {

namespace {

using shell::Json;

constexpr const char* kLabel = "main";
constexpr int kWidth = 1280;
constexpr int kHeight = 850;
constexpr int kMinWidth = 840;
constexpr int kMinHeight = 640;
// The one page of the window; its listeners are dropped on every reload.
constexpr const char* kClient = "main";

struct Window;

struct PendingReply {
    WebKitURISchemeRequest* request;
    shell::Reply reply;
    std::string origin;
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
    std::filesystem::path state_file;
    shell::WindowStates states;
    std::optional<gboolean> system_prefers_dark;
    // Smoke test progress.
    bool page_loaded = false;
    std::atomic<bool> language_set{false};
    bool smoke_done = false;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
};

bool is_app_page(const Window* w, std::string_view uri) {
    return uri.substr(0, w->page_prefix.size()) == w->page_prefix;
}

void finish(WebKitURISchemeRequest* request, int status, std::string body, const std::string& type,
            const std::vector<std::pair<std::string, std::string>>& headers) {
    GBytes* bytes = g_bytes_new(body.data(), body.size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(body.size()));
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), nullptr);
    webkit_uri_scheme_response_set_content_type(response, type.c_str());
    SoupMessageHeaders* h = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    // With headers of its own the response takes its type from them.
    soup_message_headers_append(h, "Content-Type", type.c_str());
    for (const auto& [k, v] : headers) soup_message_headers_append(h, k.c_str(), v.c_str());
    webkit_uri_scheme_response_set_http_headers(response, h);  // takes ownership of h
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

void serve_app_file(WebKitURISchemeRequest* request) {
    const char* path = webkit_uri_scheme_request_get_path(request);
    const shell::Asset* asset = shell::find_asset(path ? path : "/");
    if (!asset) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    std::vector<std::pair<std::string, std::string>> headers = {
        {"Content-Security-Policy", std::string(shell::kContentPolicy)},
        {"X-Content-Type-Options", "nosniff"},
    };
    std::string body = shell::contents(*asset);
    if (asset->key == "/index.html") {
        // The policy also travels in the page itself, so it holds whether or
        // not the web view applies headers of a custom scheme.
        body = shell::with_head_first(
            body, "<meta http-equiv=\"Content-Security-Policy\" content=\"" + std::string(shell::kContentPolicy) + "\">");
    }
    finish(request, 200, std::move(body), std::string(asset->mime), headers);
}

gboolean relabel_menu(gpointer data) {
    auto* w = static_cast<Window*>(data);
    if (w->about_item) gtk_menu_item_set_label(GTK_MENU_ITEM(w->about_item), english() ? "About korvale" : "O programie korvale");
    return G_SOURCE_REMOVE;
}

gboolean deliver_reply(gpointer data) {
    std::unique_ptr<PendingReply> p(static_cast<PendingReply*>(data));
    finish(p->request, p->reply.ok ? 200 : 400, p->reply.body(),
           p->reply.bytes ? "application/octet-stream" : "application/json",
           {{"Access-Control-Allow-Origin", p->origin}, {"Cache-Control", "no-store"}});
    g_object_unref(p->request);
    return G_SOURCE_REMOVE;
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

void answer_command(WebKitURISchemeRequest* request, gpointer data) {
    auto* w = static_cast<Window*>(data);
    auto refuse = [&](const char* why) {
        finish(request, 403, Json(why).dump(), "application/json", {{"Access-Control-Allow-Origin", w->page_origin}});
    };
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
    shell::Call call{name, Json::object(), kClient};
    auto args = Json::parse(read_body(request), nullptr, false);
    if (args.is_discarded()) {
        PendingReply* p =
            new PendingReply{request, shell::Reply::failure_text("the command's arguments are not JSON"), w->page_origin};
        g_object_ref(request);
        deliver_reply(p);
        return;
    }
    call.args = std::move(args);
    bool is_language = name == "set_language";
    g_object_ref(request);
    w->table->invoke(std::move(call), [request, w, is_language](shell::Reply reply) {
        if (is_language && reply.ok) {
            w->language_set = true;
            g_idle_add(relabel_menu, w);
        }
        // Tasks answer from a worker; the web view is touched only on the
        // main loop.
        g_idle_add(deliver_reply, new PendingReply{request, std::move(reply), w->page_origin});
    });
}

// Callbacks from C code: nothing may unwind through GTK.
void on_app_scheme(WebKitURISchemeRequest* request, gpointer) {
    try {
        serve_app_file(request);
    } catch (...) {
        std::cerr << "korvale: cannot serve a page file: " << current_error().full_text() << std::endl;
    }
}

void on_ipc_scheme(WebKitURISchemeRequest* request, gpointer data) {
    try {
        answer_command(request, data);
    } catch (...) {
        std::cerr << "korvale: cannot answer a command: " << current_error().full_text() << std::endl;
    }
}

gboolean deliver_event(gpointer data) {
    std::unique_ptr<PendingEvent> p(static_cast<PendingEvent*>(data));
    Window* w = p->window;
    if (!w->view || p->delivery.client != kClient) return G_SOURCE_REMOVE;
    Json message = {{"event", p->delivery.event}, {"id", p->delivery.event_id}, {"payload", p->delivery.payload}};
    std::string script = "window.__KORVALE_HOST__ && window.__KORVALE_HOST__.deliver(" +
                         std::to_string(p->delivery.handler) + ", " +
                         message.dump(-1, ' ', false, Json::error_handler_t::replace) + ");";
    webkit_web_view_evaluate_javascript(w->view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
    return G_SOURCE_REMOVE;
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
    auto* w = static_cast<Window*>(data);
    if (event == WEBKIT_LOAD_STARTED) {
        w->events->forget_client(kClient);
        w->page_loaded = false;
    } else if (event == WEBKIT_LOAD_FINISHED) {
        w->page_loaded = true;
    }
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data) {
    auto* w = static_cast<Window*>(data);
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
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
        try {
            shell::open_with_system(*w->launcher, std::string(uri));
        } catch (...) {
        }
    }
    return TRUE;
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
    try {
        shell::save_window_states(w->state_file, w->states);
    } catch (...) {
        std::cerr << "korvale: cannot save the window state: " << current_error().full_text() << "\n";
    }
}

gboolean on_configure(GtkWidget*, GdkEvent*, gpointer data) {
    remember_geometry(static_cast<Window*>(data));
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
    remember_geometry(w);
    save_state(w);
    return FALSE;
}

void on_destroy(GtkWidget*, gpointer data) {
    auto* w = static_cast<Window*>(data);
    w->window = nullptr;
    w->view = nullptr;
    w->about_item = nullptr;
    gtk_main_quit();
}

void on_about(GtkMenuItem*, gpointer data) {
    auto* w = static_cast<Window*>(data);
    shell::menu_event(*w->events, "about");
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

void smoke_result(GObject* object, GAsyncResult* result, gpointer data) {
    auto* w = static_cast<Window*>(data);
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(object), result, &error);
    int state = 0;
    if (value) {
        state = jsc_value_to_int32(value);
        g_object_unref(value);
    }
    if (error) g_error_free(error);
    if (state == 1) {
        std::cerr << "smoke: failed: the page runs without its content policy" << std::endl;
        gtk_main_quit();
    } else if (state == 3) {
        std::cerr << "smoke: failed: a command name was decoded more than once" << std::endl;
        gtk_main_quit();
    } else if (state == 2) {
        std::cout << "smoke: page rendered under its content policy, set_language reached the back end (English "
                  << (english() ? "on" : "off") << ")" << std::endl;
        w->smoke_done = true;
        gtk_main_quit();
    }
    // 0: not rendered yet; the next tick looks again.
}

gboolean smoke_tick(gpointer data) {
    auto* w = static_cast<Window*>(data);
    if (w->smoke_done) return G_SOURCE_REMOVE;
    if (std::chrono::steady_clock::now() - w->started > std::chrono::seconds(60)) {
        std::cerr << "smoke: failed (page loaded: " << w->page_loaded << ", set_language: " << w->language_set.load()
                  << ")" << std::endl;
        gtk_main_quit();
        return G_SOURCE_REMOVE;
    }
    if (w->page_loaded && w->language_set) {
        // Rendered views, and a content policy in force: it refuses eval.
        // Command names arrive decoded exactly once.
        static constexpr const char* kCheck =
            "(() => { let policy = 0; try { new Function('return 1')(); } catch (e) { policy = 1; }"
            " if (window.__smokeName === undefined) { window.__smokeName = null;"
            "   window.__KORVALE_HOST__.invoke('100%41', {}).catch((e) => { window.__smokeName = e; }); }"
            " if (window.__smokeName === null) return 0;"
            " if (window.__smokeName !== 'Command 100%41 not found') return 3;"
            " return document.getElementById('root').childElementCount > 0 ? 1 + policy : 0; })()";
        webkit_web_view_evaluate_javascript(w->view, kCheck, -1, nullptr, nullptr, nullptr, smoke_result, w);
    }
    return G_SOURCE_CONTINUE;
}

}  // namespace

int run_window(const WindowOptions& options) {
    if (!gtk_init_check(nullptr, nullptr)) {
        std::cerr << "cannot start korvale desktop: no display (try xvfb-run)" << std::endl;
        return 1;
    }
    Window w;
    w.options = options;
    w.page_prefix = options.development ? kDevelopmentUrl : std::string(shell::kAppOrigin) + "/";
    w.page_origin = w.page_prefix.substr(0, w.page_prefix.size() - 1);
    w.pool = std::make_unique<shell::WorkerPool>();
    w.events = std::make_unique<shell::EventHub>([&w](shell::Delivery d) {
        g_idle_add(deliver_event, new PendingEvent{&w, std::move(d)});
    });
    w.launcher = std::make_unique<shell::SystemLauncher>();
    w.table = std::make_unique<shell::CommandTable>(shell::Services{
        *w.events, *w.pool, *w.launcher, shell::Sites::built_in(),
        [&w](std::optional<std::string> v) { set_window_theme(&w, v); }});
    shell::add_shell_commands(*w.table);

    // Storage must outlive restarts: the page keeps unsent contacts there.
    std::string web_data = (options.data_folder / "webview").string();
    std::string web_cache = (options.data_folder / "webview-cache").string();
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new("base-data-directory", web_data.c_str(),
                                                                     "base-cache-directory", web_cache.c_str(), nullptr);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    for (const char* scheme : {"korvale", "ipc"}) {
        webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
    }
    webkit_web_context_register_uri_scheme(context, "korvale", on_app_scheme, &w, nullptr);
    webkit_web_context_register_uri_scheme(context, "ipc", on_ipc_scheme, &w, nullptr);

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    nlohmann::json config = {{"ipc", std::string(shell::kIpcBase)}};
    std::string script_text = shell::host_script(config.dump());
    // Match patterns carry no port; the navigation policy keeps the view on
    // the page's own address.
    std::string allowed = options.development ? "http://127.0.0.1/*" : w.page_prefix + "*";
    const char* allow[] = {allowed.c_str(), nullptr};
    WebKitUserScript* script = webkit_user_script_new(script_text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);

    w.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                          content, nullptr));
    WebKitSettings* settings = webkit_web_view_get_settings(w.view);
    webkit_settings_set_enable_developer_extras(settings, g_getenv("KORVALE_WEB_INSPECTOR") != nullptr);
    // The smoke test reads the page's console for the reason of a failure.
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, options.smoke_test);
    g_signal_connect(w.view, "load-changed", G_CALLBACK(on_load_changed), &w);
    g_signal_connect(w.view, "decide-policy", G_CALLBACK(on_decide_policy), &w);

    w.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(w.window), "korvale");
    GdkGeometry hints{};
    hints.min_width = kMinWidth;
    hints.min_height = kMinHeight;
    gtk_window_set_geometry_hints(GTK_WINDOW(w.window), nullptr, &hints, GDK_HINT_MIN_SIZE);

    w.state_file = shell::window_state_path();
    w.states = shell::load_window_states(w.state_file);
    if (auto it = w.states.find(kLabel); it != w.states.end()) {
        shell::WindowState s = shell::usable(it->second, kMinWidth, kMinHeight);
        it->second = s;
        gtk_window_set_default_size(GTK_WINDOW(w.window), static_cast<int>(s.width), static_cast<int>(s.height));
        gtk_window_move(GTK_WINDOW(w.window), s.x, s.y);
        gtk_window_set_decorated(GTK_WINDOW(w.window), s.decorated);
        if (s.maximized) gtk_window_maximize(GTK_WINDOW(w.window));
        if (s.fullscreen) gtk_window_fullscreen(GTK_WINDOW(w.window));
    } else {
        gtk_window_set_default_size(GTK_WINDOW(w.window), kWidth, kHeight);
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

    if (options.smoke_test) g_timeout_add(100, smoke_tick, &w);
    g_unix_signal_add(SIGINT, on_quit_signal, nullptr);
    g_unix_signal_add(SIGTERM, on_quit_signal, nullptr);
    gtk_main();

    if (!options.smoke_test) {
        if (w.window && gtk_widget_get_realized(w.window)) remember_geometry(&w);
        save_state(&w);
    }
    // Stop answering before the pieces the answers use go away.
    w.pool->shutdown();
    w.table.reset();
    w.pool.reset();
    w.view = nullptr;
    g_object_unref(content);
    g_object_unref(context);
    g_object_unref(data);
    return options.smoke_test && !w.smoke_done ? 1 : 0;
}

}  // namespace korvale::app
