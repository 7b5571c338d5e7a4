/*
 * Drives the smoke check from a repeating timeout. Each tick sends Escape to the file dialogs on
 * screen and, once the page is loaded and its language set, evaluates the check script without
 * waiting for it. The answer arrives later in smoke_answer, which prints the verdict and quits the
 * main loop, or leaves the matter to the next tick. Success is recorded in w->smoke_done alone, so
 * a failure or a timeout is simply that flag still being false when run_window picks its exit
 * code.
 */
#include "app/smoke.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/main_loop.hpp"
#include "app/window.hpp"
#include "base/messages.hpp"

namespace korvale::app {

namespace {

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
    // A script that throws gives an error and no value, which counts as no answer yet; if it goes
    // on throwing, the time limit in smoke_step ends the run.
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
    // The event owns a reference to its window and gdk_event_free drops it, hence the extra
    // reference here.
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
    // The dialogs are gathered before any key is sent, because Escape can close one and change the
    // set of toplevels during the walk.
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
    // Counted from the construction of the Window, so the page's loading time is included.
    if (std::chrono::steady_clock::now() - w->started > std::chrono::seconds(60)) {
        std::cerr << "smoke: failed (page loaded: " << w->page_loaded << ", set_language: " << w->language_set.load()
                  << ")" << std::endl;
        gtk_main_quit();
        return G_SOURCE_REMOVE;
    }
    // A file dialog on screen is closed as a person would, with Escape.
    if (w->chooser->shown() > 0 && press_escape_on_file_dialogs()) w->dialog_closed = true;
    // A tick does not wait for the previous evaluation, so the script has to bear being run again
    // while an earlier answer is still on its way.
    if (w->page_loaded && w->language_set)
        webkit_web_view_evaluate_javascript(w->view, w->options.smoke_check->c_str(), -1, nullptr, nullptr, nullptr,
                                            smoke_result, w);
    return G_SOURCE_CONTINUE;
}

}  // namespace

gboolean smoke_tick(gpointer data) {
    return guarded("the smoke check failed", gboolean(G_SOURCE_REMOVE),
                   [&] { return smoke_step(static_cast<Window*>(data)); });
}

}  // namespace korvale::app
