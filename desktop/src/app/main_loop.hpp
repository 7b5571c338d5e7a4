#pragma once
// The window's side of the C boundary: every callback from GTK, WebKit or
// GLib runs its body through guarded(), and owned objects reach the main
// loop only through post_to_main_loop().
#include <glib.h>

#include <memory>

namespace korvale::app {

// Every callback from C code runs its body through guarded(): an exception
// stops there, is reported on standard error, and the callback gives
// `otherwise`. Nothing unwinds through GTK or reaches std::terminate.
void report(const char* what) noexcept;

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

}  // namespace korvale::app
