#pragma once
// The one window and what its parts share: the web view, the command table
// and its services, the dialogs' owner, the kept state and the smoke test's
// progress.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/file_chooser.hpp"
#include "app/window_host.hpp"
#include "shell/commands.hpp"
#include "shell/events.hpp"
#include "shell/openers.hpp"
#include "shell/window_state.hpp"
#include "shell/worker_pool.hpp"

namespace korvale::app {

constexpr const char* kLabel = "main";
constexpr int kWidth = 1280;
constexpr int kHeight = 850;
constexpr int kMinWidth = 840;
constexpr int kMinHeight = 640;
// The one page of the window; its listeners are dropped on every reload.
constexpr const char* kClient = "main";

struct Window {
    WindowOptions options;
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    GtkWidget* about_item = nullptr;
    std::string page_prefix;  // "korvale://localhost/", or the development URL
    std::string page_origin;
    std::unique_ptr<shell::WorkerPool> pool;
    std::unique_ptr<shell::EventHub> events;
    std::unique_ptr<shell::SystemLauncher> launcher;
    std::unique_ptr<shell::CommandTable> table;
    GtkWindow* parent = nullptr;  // the dialogs' owner while the window exists
    std::shared_ptr<GtkChooser> chooser;
    std::filesystem::path state_file;  // empty: the state is not kept
    shell::WindowStates states;
    std::optional<gboolean> system_prefers_dark;
    // Smoke test progress.
    bool page_loaded = false;
    std::atomic<bool> language_set{false};
    bool dialog_closed = false;
    bool smoke_done = false;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
};

// An event of the back end on its way to the page.
struct PendingEvent {
    Window* window;
    shell::Delivery delivery;
};

}  // namespace korvale::app
