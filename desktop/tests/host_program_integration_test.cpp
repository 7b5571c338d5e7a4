// korvale-desktop --browser-host draws no window: it hands itself over to
// korvale-browser-host, in the same process, so that none of the window's
// libraries stay mapped beside the logbook. The host it becomes serves the
// commands, and ends as the one it replaced did.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "desktop_host.hpp"
#include "store/support/temp_folder.hpp"

namespace korvale::shell {
namespace {

namespace fs = std::filesystem;
using testing::DesktopHost;
using testing::slurp;

class HostProgram : public testing::HostTest {
protected:
    store::testing::TempFolder dir_;
};

TEST_F(HostProgram, TheWindowProgramBecomesTheHostThatMapsNoWindowLibraries) {
    DesktopHost host(dir_.path() / "data", dir_.path() / "stderr");
    const fs::path proc = fs::path("/proc") / std::to_string(host.pid());
    EXPECT_EQ(fs::read_symlink(proc / "exe").filename(), "korvale-browser-host");
    const std::string maps = slurp(proc / "maps");
    ASSERT_NE(maps.find("korvale-browser-host"), std::string::npos);
    for (const char* library :
         {"libwebkit2gtk", "libjavascriptcoregtk", "libgtk-3", "libgdk-3", "libgstreamer", "libflite"})
        EXPECT_EQ(maps.find(library), std::string::npos) << library;

    host.request(R"({"command":"init","name":"Shack","join_device":false,"logbook":"Field day"})");
    EXPECT_EQ(host.command("logbooks", "{}").items().size(), 1u);
    EXPECT_EQ(host.stop(), 0);
    const std::string reported = slurp(dir_.path() / "stderr");
    EXPECT_EQ(reported.find("runtime error"), std::string::npos) << reported;
    EXPECT_EQ(reported.find("Sanitizer"), std::string::npos) << reported;
}

}  // namespace
}  // namespace korvale::shell
