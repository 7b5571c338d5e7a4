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
    if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_dir && *found->pw_dir)
        return found->pw_dir;
    throw Error("cannot find the home folder: HOME is not set");
}

}  // namespace

std::filesystem::path data_folder() {
    if (std::string own = env("KORVALE_DATA"); !own.empty()) return own;
    std::filesystem::path base;
    // A relative XDG_DATA_HOME is invalid and is to be ignored.
    if (std::string xdg = env("XDG_DATA_HOME"); !xdg.empty() && xdg.front() == '/')
        base = xdg;
    else
        base = home_folder() / ".local" / "share";
    return base / "org.korvale.desktop";
}

}  // namespace korvale::platform
