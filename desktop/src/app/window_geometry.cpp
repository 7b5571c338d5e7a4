/*
 * Carries the window's geometry between GTK and the kLabel entry of w.states. place_window loads
 * the entries and applies them before the window is shown. From then on on_configure refreshes the
 * entry in memory at each configure or window-state event, and only save_state writes to disk.
 */
#include "app/window_geometry.hpp"

#include <algorithm>
#include <cstdint>

#include "app/main_loop.hpp"

namespace korvale::app {

namespace {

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
    // Clamped before the conversion, since a width of -1 would turn into 4294967295 as an unsigned
    // number.
    return {static_cast<std::uint32_t>(std::max(area.width, 0)), static_cast<std::uint32_t>(std::max(area.height, 0))};
}

}  // namespace

void place_window(Window& w) {
    GdkGeometry hints{};
    hints.min_width = kMinWidth;
    hints.min_height = kMinHeight;
    gtk_window_set_geometry_hints(GTK_WINDOW(w.window), nullptr, &hints, GDK_HINT_MIN_SIZE);

    try {
        // If this throws, state_file stays empty and save_state later returns without writing.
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
        // The corrected state goes back into the map, because remember_geometry leaves size and
        // place alone while the window is maximized or fullscreen and would otherwise keep the raw
        // values. The size fitted to the work area is not stored here.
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
}

void remember_geometry(Window* w) {
    auto& s = w->states[kLabel];
    GdkWindow* gdk = gtk_widget_get_window(w->window);
    // A window not yet realized has no GdkWindow and counts as neither maximized nor fullscreen.
    GdkWindowState flags = gdk ? gdk_window_get_state(gdk) : GdkWindowState(0);
    s.maximized = (flags & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    s.fullscreen = (flags & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    s.decorated = gtk_window_get_decorated(GTK_WINDOW(w->window));
    s.visible = true;
    // The normal size must survive these states: a 1280 by 850 window maximized to 1920 by 1080
    // stays stored as 1280 by 850 with maximized set, so it has a size to return to.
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
            // The previous place is the one from the last reading: a move from (100, 50) to (300,
            // 80) keeps (100, 50) here, and a later resize that does not move the window makes
            // both pairs equal.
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
    // FALSE lets GTK go on with its own handling of the event.
    return FALSE;
}

}  // namespace korvale::app
