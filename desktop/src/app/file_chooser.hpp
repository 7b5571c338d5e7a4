#pragma once
#include <gtk/gtk.h>

#include <cstddef>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

#include "shell/chooser.hpp"

namespace korvale::app {

// The system's file chooser, modal to the window. Commands ask from pool
// threads; GTK is touched only on the main loop, where each dialog is shown
// without a loop of its own and answers through its response signal. When
// the main loop has ended, dialogs still open, and any asked for later,
// answer as cancelled, so no worker waits for ever.
class GtkChooser final : public shell::Chooser {
public:
    explicit GtkChooser(GtkWindow** parent) : parent_(parent) {}

    shell::ChooserAnswer choose(const shell::ChooserRequest& request) override;

    // On the main loop, once it has ended.
    void close_all();

    // The dialogs on screen now (the smoke test closes them as a person
    // would).
    std::size_t shown() const;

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

    static GtkFileChooserAction action_of(shell::ChooserAction a);
    static void show(Posted& posted);
    static void on_response(GtkNativeDialog*, gint response, gpointer data);
    // On the main loop: answers the command once and lets the dialog go.
    void finish(Dialog& d, shell::ChooserAnswer answer);

    GtkWindow** parent_;
    mutable std::mutex mutex_;
    bool closed_ = false;
    std::vector<std::shared_ptr<Dialog>> open_;
};

}  // namespace korvale::app
