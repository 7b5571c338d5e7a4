#pragma once
// The window's two schemes: korvale:// serves the embedded page files, ipc://
// carries the page's commands to the command table and its replies back.
#include <webkit2/webkit2.h>

#include <string_view>

#include "app/window.hpp"

namespace korvale::app {

// Whether the address is of the application's own page.
bool is_app_page(const Window* w, std::string_view uri);

// The handlers of the two schemes; `data` is the Window.
void on_app_scheme(WebKitURISchemeRequest* request, gpointer data);
void on_ipc_scheme(WebKitURISchemeRequest* request, gpointer data);

}  // namespace korvale::app
