#pragma once
#include <filesystem>

namespace korvale::platform {

// KORVALE_DATA when set and non-empty, else $XDG_DATA_HOME (or
// ~/.local/share) joined with "org.korvale.desktop". Does not create it.
std::filesystem::path data_folder();

}  // namespace korvale::platform
