#pragma once
#include <filesystem>

namespace korvale::platform {

// An XDG base folder: $variable when it holds an absolute path (an empty or
// relative value is invalid and ignored), else the home folder joined with
// `fallback` (".local/share", ".config"). The home folder is $HOME, else the
// user database's entry; throws korvale::Error when neither gives one.
std::filesystem::path xdg_folder(const char* variable, const std::filesystem::path& fallback);

// KORVALE_DATA when set and non-empty, else the XDG data folder
// ($XDG_DATA_HOME or ~/.local/share) joined with "org.korvale.desktop".
// Does not create it.
std::filesystem::path data_folder();

}  // namespace korvale::platform
