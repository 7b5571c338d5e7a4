#pragma once
// The smoke test's driver: it evaluates the smoke script in the page until
// it answers, closes the file dialogs the script opens as a person would,
// and ends the main loop with the outcome in w.smoke_done.
#include <glib.h>

namespace korvale::app {

// A timeout callback, every tick until the check ends; `data` is the Window.
gboolean smoke_tick(gpointer data);

}  // namespace korvale::app
