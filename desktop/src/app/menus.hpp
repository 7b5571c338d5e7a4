#pragma once
// The window's menu bar: one menu with the about item, labelled in the
// page's language.
#include <gtk/gtk.h>

#include "app/window.hpp"

namespace korvale::app {

GtkWidget* build_menu(Window* w);

// On the main loop, once the page has set its language; `data` is the
// Window.
gboolean relabel_menu(gpointer data);

}  // namespace korvale::app
