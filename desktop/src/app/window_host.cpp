/*
 * Runs the application's window from start to exit code. run_window builds the back end, the
 * command table and the web view around one Window on its stack, then blocks in gtk_main while
 * callbacks work on that object. The page's commands come in through the ipc scheme handler, and
 * back-end events return through post_to_main_loop and deliver_event as script calls. The loop
 * ends when the window is destroyed, on a signal or by the smoke check, after which the parts are
 * taken down in a set order.
 */
#include "app/window_host.hpp"
#include "app/icon.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/main_loop.hpp"
#include "app/menus.hpp"
#include "app/scheme_requests.hpp"
#include "app/smoke.hpp"
#include "app/window.hpp"
#include "app/window_geometry.hpp"
#include "platform/secure_storage.hpp"
#include "shell/assets.hpp"
#include "shell/backend.hpp"
#include "shell/commands.hpp"
#include "shell/dialogs.hpp"

namespace korvale::app {

namespace {

void deliver_event(PendingEvent& p) {
    Window* w = p.window;
    // An event posted earlier can arrive after on_destroy has cleared the view, and is then
    // dropped.
    if (!w->view || p.delivery.client != kClient) return;
    // The leading test makes the call do nothing in a page that has no host object.
    std::string script = "window.__KORVALE_HOST__ && window.__KORVALE_HOST__.deliver(" +
                         std::to_string(p.delivery.handler) + ", " + shell::page_json(p.delivery.message) + ");";
    webkit_web_view_evaluate_javascript(w->view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

void set_window_theme(Window* w, const std::optional<std::string>& value) {
    GtkSettings* settings = gtk_settings_get_default();
    if (!settings) return;
    // The system's preference is read once, before the first override, because this function
    // overwrites the same property. With a dark system, "light" sets FALSE and a later empty value
    // restores TRUE; a second reading would have returned the FALSE set here.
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
            // Listeners are dropped when the load starts, not when it finishes, since by then the
            // new page may already have registered its own.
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
        // FALSE leaves other decisions, such as those on responses, to WebKit's default.
        return FALSE;
    }
    auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
    WebKitURIRequest* req = webkit_navigation_action_get_request(action);
    std::string_view uri = webkit_uri_request_get_uri(req);
    // A request for a new window is not let through even for the application's own address, as
    // there is only this one view.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && is_app_page(w, uri)) {
        webkit_policy_decision_use(decision);
        return TRUE;
    }
    // The window shows only the application; a link that would leave it
    // goes to the system's browser instead, when it is a web or mail link.
    webkit_policy_decision_ignore(decision);
    // Without a click or key press behind it, a navigation away is dropped and nothing is opened.
    if (webkit_navigation_action_is_user_gesture(action)) {
        guarded("cannot open a link", [&] { shell::open_with_system(*w->launcher, std::string(uri)); });
    }
    return TRUE;
}

// A terminal's Ctrl+C or a session's SIGTERM closes the window the same way
// as its close button, so the window state is kept.
gboolean on_quit_signal(gpointer) {
    // The window still exists when the loop ends this way, so run_window reads its geometry after
    // gtk_main.
    gtk_main_quit();
    return G_SOURCE_REMOVE;
}

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* w = static_cast<Window*>(data);
    // The geometry has to be read here: by the time gtk_main returns, on_destroy has cleared
    // w->window. Returning FALSE then lets GTK destroy the window.
    guarded("cannot read the window geometry", [&] { remember_geometry(w); });
    save_state(w);
    return FALSE;
}

void on_destroy(GtkWidget*, gpointer data) {
    auto* w = static_cast<Window*>(data);
    // Callbacks still queued test these pointers, and the chooser reads parent through its
    // address, so none may be left pointing at a destroyed widget.
    w->window = nullptr;
    w->parent = nullptr;
    w->view = nullptr;
    w->about_item = nullptr;
    gtk_main_quit();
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
        // The pixbuf belongs to the loader, but the window takes its own reference, so the loader
        // can be released below.
        gtk_window_set_icon(window, gdk_pixbuf_loader_get_pixbuf(loader));
    } else {
        std::cerr << "korvale: the window icon cannot be read: " << error->message << std::endl;
        g_error_free(error);
        gdk_pixbuf_loader_close(loader, nullptr);
    }
    g_object_unref(loader);
}

// Whether the machine has a GPU that WebKit can render with. Without one (a
// virtual machine, Xvfb), WebKit's accelerated path composites every frame
// on Mesa's software rasteriser and copies it between its processes, which
// takes several times as long as its plain painting.
bool has_render_node() {
    std::error_code ec;
    // With the error code, a missing /dev/dri gives an empty range and the answer is false. An
    // entry such as card0 does not count, while renderD128 does.
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
        if (entry.path().filename().string().starts_with("renderD")) return true;
    }
    return false;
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
    // Whatever thread the hub delivers on, the event crosses to the main loop before it touches
    // the view.
    w.events = std::make_unique<shell::EventHub>([&w](shell::Delivery d) {
        post_to_main_loop<deliver_event>(std::make_unique<PendingEvent>(PendingEvent{&w, std::move(d)}));
    });
    w.launcher = std::make_unique<shell::SystemLauncher>();
    auto backend = shell::desktop_setup(options.data_folder, *w.events, platform::system_identity_store());
    // The hub, the pool and the launcher are dereferenced here, so all three must exist before the
    // table.
    w.table = std::make_unique<shell::CommandTable>(
        shell::Services{*w.events, *w.pool, *w.launcher, shell::Sites::built_in(),
                        [&w](std::optional<std::string> v) { set_window_theme(&w, v); }, backend});
    // The chooser gets the address of parent, not its value: the window is created further down,
    // and on_destroy sets the pointer back to null.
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
    // Injected at document start so that the host script runs before the page's own scripts, and
    // in the top frame only.
    WebKitUserScript* script = webkit_user_script_new(script_text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);

    // Both properties can be set only at construction, so the context, its schemes and the script
    // are prepared first.
    w.view = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, nullptr));
    WebKitSettings* settings = webkit_web_view_get_settings(w.view);
    webkit_settings_set_enable_developer_extras(settings, g_getenv("KORVALE_WEB_INSPECTOR") != nullptr);
    if (!has_render_node())
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    // The smoke test reads the page's console for the reason of a failure.
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, smoke);
    // Connected before the first load begins, or its start and its navigation decision would be
    // missed.
    g_signal_connect(w.view, "load-changed", G_CALLBACK(on_load_changed), &w);
    g_signal_connect(w.view, "decide-policy", G_CALLBACK(on_decide_policy), &w);

    w.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    w.parent = GTK_WINDOW(w.window);
    gtk_window_set_title(GTK_WINDOW(w.window), "korvale");
    set_window_icon(GTK_WINDOW(w.window));
    place_window(w);

    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_pack_start(GTK_BOX(box), build_menu(&w), FALSE, FALSE, 0);
    // The box takes over the view's floating reference, which leaves w.view a borrowed pointer.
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
        // After the close button w.window is null and the values read in on_delete stand; after a
        // signal the window is still there and is read now.
        if (w.window && gtk_widget_get_realized(w.window)) remember_geometry(&w);
        save_state(&w);
    }
    // Stop answering before the pieces the answers use go away; a dialog
    // still open answers as cancelled, so its command can end.
    w.chooser->close_all();
    w.pool->shutdown();
    backend->registry->close_logbooks();
    // The table goes before the pool it was given.
    w.table.reset();
    w.pool.reset();
    w.view = nullptr;
    // These are the references from the three constructors; the view holds its own.
    g_object_unref(content);
    g_object_unref(context);
    g_object_unref(data);
    // An ordinary run returns 0; a smoke run returns 1 unless the check passed, also when the
    // window was closed early.
    return smoke && !w.smoke_done ? 1 : 0;
}

}  // namespace korvale::app
