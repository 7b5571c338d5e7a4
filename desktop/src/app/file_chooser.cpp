/*
 * Turns a blocking question from a worker thread into a GTK dialog on the main loop. choose()
 * records a shared Dialog in open_, posts it to show() and waits on its future. The response
 * signal, a failure to show and close_all() all end in finish(), which fulfils the promise once.
 * The mutex guards open_ and closed_.
 */
#include "app/file_chooser.hpp"

#include <algorithm>
#include <utility>

#include "app/main_loop.hpp"

namespace korvale::app {

// Must not be called on the main loop: it blocks until that loop has run show() and finish().
shell::ChooserAnswer GtkChooser::choose(const shell::ChooserRequest& request) {
    auto dialog = std::make_shared<Dialog>();
    dialog->owner = this;
    dialog->request = request;
    auto answer = dialog->promise.get_future();
    {
        // Checking closed_ and adding the dialog under one lock leaves no gap: either close_all()
        // finds the dialog in open_, or this call sees closed_.
        std::lock_guard lock(mutex_);
        if (closed_) return shell::ChooserAnswer::cancelled();
        open_.push_back(dialog);
    }
    post_to_main_loop<show>(std::make_unique<Posted>(Posted{dialog}));
    return answer.get();
}

void GtkChooser::close_all() {
    // Swapped out because finish() takes the mutex itself and erases from open_; the local list
    // also keeps each dialog alive meanwhile.
    std::vector<std::shared_ptr<Dialog>> open;
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        open.swap(open_);
    }
    for (auto& d : open) finish(*d, shell::ChooserAnswer::cancelled());
}

std::size_t GtkChooser::shown() const {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(
        std::count_if(open_.begin(), open_.end(), [](const auto& d) { return d->native != nullptr; }));
}

GtkFileChooserAction GtkChooser::action_of(shell::ChooserAction a) {
    switch (a) {
        case shell::ChooserAction::open_folder: return GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER;
        case shell::ChooserAction::save_file: return GTK_FILE_CHOOSER_ACTION_SAVE;
        case shell::ChooserAction::open_file: break;
    }
    return GTK_FILE_CHOOSER_ACTION_OPEN;
}

void GtkChooser::show(Posted& posted) {
    Dialog& d = *posted.dialog;
    // close_all() may have answered before this idle task ran, and nobody waits for the dialog any
    // more.
    if (d.answered) return;
    try {
        GtkChooser* self = d.owner;
        const auto& r = d.request;
        d.native = gtk_file_chooser_native_new(r.title ? r.title->c_str() : nullptr, *self->parent_,
                                               action_of(r.action), nullptr, nullptr);
        GtkFileChooser* chooser = GTK_FILE_CHOOSER(d.native);
        gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(d.native), TRUE);
        for (const auto& f : r.filters) {
            GtkFileFilter* filter = gtk_file_filter_new();
            gtk_file_filter_set_name(filter, f.name.c_str());
            for (const auto& ext : f.extensions) gtk_file_filter_add_pattern(filter, ("*." + ext).c_str());
            gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
        }
        if (r.action == shell::ChooserAction::save_file) {
            // The save commands write over a chosen file: ask first.
            gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
            if (r.proposed_name) gtk_file_chooser_set_current_name(chooser, r.proposed_name->c_str());
        }
        if (r.start_folder) gtk_file_chooser_set_current_folder(chooser, r.start_folder->c_str());
        // The signal holds a bare pointer; the entry in open_ keeps the Dialog alive until
        // finish() disconnects it.
        g_signal_connect(d.native, "response", G_CALLBACK(on_response), &d);
        gtk_native_dialog_show(GTK_NATIVE_DIALOG(d.native));
    } catch (...) {
        report("cannot show a file dialog");
        // Without an answer here, choose() would wait for ever.
        d.owner->finish(d, shell::ChooserAnswer::cancelled());
    }
}

void GtkChooser::on_response(GtkNativeDialog*, gint response, gpointer data) {
    auto& d = *static_cast<Dialog*>(data);
    guarded("cannot read the file dialog's answer", [&] {
        shell::ChooserAnswer answer = shell::ChooserAnswer::cancelled();
        if (response == GTK_RESPONSE_ACCEPT) {
            GFile* file = gtk_file_chooser_get_file(GTK_FILE_CHOOSER(d.native));
            if (file) {
                // A location without a local path is answered by its URI instead.
                if (char* path = g_file_get_path(file)) {
                    answer = shell::ChooserAnswer::path(path);
                    g_free(path);
                } else if (char* uri = g_file_get_uri(file)) {
                    answer = shell::ChooserAnswer::url(uri);
                    g_free(uri);
                }
                g_object_unref(file);
            }
        }
        // May free d, so nothing reads it afterwards.
        d.owner->finish(d, std::move(answer));
    });
}

void GtkChooser::finish(Dialog& d, shell::ChooserAnswer answer) {
    if (d.answered) return;
    d.answered = true;
    if (d.native) {
        // Disconnected first, so that closing the dialog cannot call on_response() again.
        g_signal_handlers_disconnect_by_data(d.native, &d);
        gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(d.native));
        // Destroying the dialog does not drop the reference taken when it was created.
        g_object_unref(d.native);
        d.native = nullptr;
    }
    // Wakes choose(), which may drop its share of d at once; the entry in open_, or the list in
    // close_all(), still holds it.
    d.promise.set_value(std::move(answer));
    std::lock_guard lock(mutex_);
    std::erase_if(open_, [&](const auto& p) { return p.get() == &d; });
}

}  // namespace korvale::app
