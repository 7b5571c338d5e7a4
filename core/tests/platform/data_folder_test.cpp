/*
 * Checks which folder is chosen for each mix of set, empty, relative and missing environment
 * variables. Each table row sets its variables through EnvVar guards, which put the old values
 * back at the end of the loop body, so no row sees the settings of another. The environment
 * belongs to the whole process, so no other thread may use it while these tests run.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include <pwd.h>
#include <unistd.h>

#include "platform/data_folder.hpp"

namespace korvale::platform {
namespace {

// Sets or clears an environment variable for one scope.
class EnvVar {
public:
    EnvVar(const char* name, std::optional<std::string> value) : name_(name) {
        // Copied before the change, since setenv may make the text that getenv returned invalid.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~EnvVar() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    // A copied guard would restore the variable a second time, perhaps over a newer value.
    EnvVar(const EnvVar&) = delete;
    EnvVar& operator=(const EnvVar&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the guard; the tests here pass string
    // literals.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(DataFolder, PrefersOwnVariableThenXdgThenHome) {
    using V = std::optional<std::string>;
    struct Case {
        V own, xdg, home;
        std::string expected;
    };
    // An empty variable counts as unset, and a relative XDG path is passed over for the home
    // folder. KORVALE_DATA is used as it stands, with no application folder added.
    const Case cases[] = {
        {"/srv/korvale", "/xdg", "/home/op", "/srv/korvale"},
        {"", "/xdg", "/home/op", "/xdg/org.korvale.desktop"},
        {std::nullopt, "/xdg", "/home/op", "/xdg/org.korvale.desktop"},
        {std::nullopt, "relative/xdg", "/home/op", "/home/op/.local/share/org.korvale.desktop"},
        {std::nullopt, "", "/home/op", "/home/op/.local/share/org.korvale.desktop"},
        {std::nullopt, std::nullopt, "/home/op", "/home/op/.local/share/org.korvale.desktop"},
    };
    for (const auto& c : cases) {
        EnvVar own("KORVALE_DATA", c.own);
        EnvVar xdg("XDG_DATA_HOME", c.xdg);
        EnvVar home("HOME", c.home);
        EXPECT_EQ(data_folder(), std::filesystem::path(c.expected));
    }
}

TEST(XdgFolder, TakesAnAbsoluteVariableElseTheHomeFallback) {
    using V = std::optional<std::string>;
    // With no HOME the user database names the home folder.
    const passwd* pw = getpwuid(getuid());
    ASSERT_NE(pw, nullptr);
    // Copied because getpwuid returns shared storage that a later call may overwrite.
    const std::string user_home = pw->pw_dir;
    struct Case {
        V value, home;
        std::string expected;
    };
    // Nothing expands the tilde here, so "~/config" is just another relative path. An empty HOME
    // is treated like a missing one.
    const Case cases[] = {
        {"/xdg/config", "/home/op", "/xdg/config"},     {"/", "/home/op", "/"},
        {"xdg/config", "/home/op", "/home/op/.config"}, {"~/config", "/home/op", "/home/op/.config"},
        {"", "/home/op", "/home/op/.config"},           {std::nullopt, "/home/op", "/home/op/.config"},
        {std::nullopt, "", user_home + "/.config"},     {"relative", std::nullopt, user_home + "/.config"},
    };
    for (const auto& c : cases) {
        EnvVar value("XDG_CONFIG_HOME", c.value);
        EnvVar home("HOME", c.home);
        EXPECT_EQ(xdg_folder("XDG_CONFIG_HOME", ".config"), std::filesystem::path(c.expected))
            << c.value.value_or("(unset)") << " " << c.home.value_or("(unset)");
    }
}

}  // namespace
}  // namespace korvale::platform
