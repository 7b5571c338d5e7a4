/*
 * Builds the menu bar and reacts to its one item: choosing about sends an "about" menu event
 * through w->events, and a successful set_language later queues relabel_menu to rewrite the label
 * kept in w->about_item.
 */
#include "app/menus.hpp"

#include "app/main_loop.hpp"
#include "base/messages.hpp"
#include "shell/events.hpp"

namespace korvale::app {

namespace {

void on_about(GtkMenuItem*, gpointer data) {
    guarded("cannot announce the about item", [&] {
        auto* w = static_cast<Window*>(data);
        shell::menu_event(*w->events, "about");
    });
}

}  // namespace

gboolean relabel_menu(gpointer data) {
    guarded("cannot relabel the menu", [&] {
        auto* w = static_cast<Window*>(data);
        // The pointer is cleared when the window is destroyed, so a relabel still queued at that
        // moment changes nothing.
        if (w->about_item)
            gtk_menu_item_set_label(GTK_MENU_ITEM(w->about_item), english() ? "About korvale" : "O programie korvale");
    });
    // Runs once for each time it is queued.
    return G_SOURCE_REMOVE;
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

}  // namespace korvale::app
