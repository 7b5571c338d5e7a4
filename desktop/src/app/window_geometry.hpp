#pragma once
// The window's size, place and state, kept between runs in the window state
// file.
#include <gtk/gtk.h>

#include "app/window.hpp"

namespace korvale::app {

// Sets the least size, reads the kept state and gives the window its last
// size and place, fitted to the work area; a window without one opens at the
// default size.
void place_window(Window& w);

// Takes the window's size, place and state into w.states.
void remember_geometry(Window* w);
// Writes w.states, when there is a state file.
void save_state(Window* w);

// The configure and window-state events; `data` is the Window.
gboolean on_configure(GtkWidget*, GdkEvent*, gpointer data);

}  // namespace korvale::app
