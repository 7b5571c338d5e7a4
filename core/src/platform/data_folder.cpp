/*
 * Finds the data folder from the environment, with the user database as the last source for the
 * home folder.
 */
#include "platform/data_folder.hpp"

#include <cstdlib>
#include <string>

#include <pwd.h>
#include <unistd.h>

#include "base/error.hpp"

namespace korvale::platform {

namespace {

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::filesystem::path home_folder() {
    if (std::string home = env("HOME"); !home.empty()) return home;
    // No HOME (a service or a bare environment): ask the user database.
    passwd pw{};
    passwd* found = nullptr;
    char buf[4096];
    // A uid without an entry gives 0 with found null, so both are checked. pw_dir points into buf
    // and is copied into the returned path before buf goes away.
    if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_dir && *found->pw_dir)
        return found->pw_dir;
    throw Error("cannot find the home folder: HOME is not set");
}

}  // namespace

std::filesystem::path xdg_folder(const char* variable, const std::filesystem::path& fallback) {
    if (std::string xdg = env(variable); !xdg.empty() && xdg.front() == '/') return xdg;
    return home_folder() / fallback;
}

std::filesystem::path data_folder() {
    // Taken as it stands, so unlike the XDG variable it may be relative.
    if (std::string own = env("KORVALE_DATA"); !own.empty()) return own;
    return xdg_folder("XDG_DATA_HOME", ".local/share") / "org.korvale.desktop";
}

}  // namespace korvale::platform
