// Package files on disk: each is whole under its final name or absent, also
// when the disk refuses a write part way through a file.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "export/package.hpp"
#include "export/support.hpp"
#include "store/support/temp_folder.hpp"
#include "support/error_of.hpp"

namespace korvale::exports {
namespace {

// Reads in binary so that the comparison covers the exact bytes on disk.
std::string read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A directory is listed in no fixed order, so the names are sorted before they are compared with a
// list.
std::vector<std::string> names_in(const std::filesystem::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// Writes past the byte limit fail with EFBIG instead of ending the process.
class FileSizeLimit {
public:
    // The signal is ignored before the limit is set, because by default SIGXFSZ ends the process.
    explicit FileSizeLimit(rlim_t bytes) {
        old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &old_);
        // Only the soft limit is lowered. The hard limit stays as it was, so the destructor can
        // raise the soft one again without special rights.
        rlimit limited = old_;
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    // Lifts the limit before restoring the signal handler, so the old handler is not active while
    // the low limit still holds.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        ::signal(SIGXFSZ, old_handler_);
    }

private:
    rlimit old_{};
    sighandler_t old_handler_{};
};

// With a limit of 4096 bytes the 100 bytes of A.adi fit and the 8000 of B.adi do not, so the
// failure comes in the middle of the second file.
TEST(ExportPackageFiles, AWriteThatFailsPartWayLeavesNoHalfFile) {
    store::testing::TempFolder tmp;
    const auto dir = tmp.path() / "package";
    std::filesystem::create_directory(dir);
    const std::map<std::string, std::string> contents = {{"A.adi", std::string(100, 'a')},
                                                         {"B.adi", std::string(8000, 'b')}};
    const model::Manifest manifest;
    const rules::RuleSource rule = testing::yaml_source("format: darered/2\n");
    std::string error;
    {
        // The limit holds for the whole process, so this block ends before the checks begin.
        FileSizeLimit limit(4096);
        error = testing_support::error_of([&] { write_export_package(manifest, rule, contents, dir); });
    }
    EXPECT_NE(error, "no error");
    // A.adi stays, so a failed package is not rolled back. The exact list also rules out a
    // leftover temporary file, and rules.json is absent because the export stopped before it.
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"A.adi"});  // B never appears, whole or half
    EXPECT_EQ(read(dir / "A.adi"), contents.at("A.adi"));

    // A name the package already holds is never replaced.
    const auto again = tmp.path() / "again";
    std::filesystem::create_directory(again);
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // export starts.
    std::ofstream(again / "rules.json") << "mine";
    EXPECT_NE(testing_support::error_of([&] { write_export_package(manifest, rule, contents, again); }), "no error");
    EXPECT_EQ(read(again / "rules.json"), "mine");
    // Without the limit both contact files are written before the export meets the existing
    // rules.json and stops.
    EXPECT_EQ(names_in(again), (std::vector<std::string>{"A.adi", "B.adi", "rules.json"}));
}

TEST(ExportPackageFiles, AStoredNameThatLeavesTheDirectoryIsRefused) {
    store::testing::TempFolder tmp;
    const auto dir = tmp.path() / "package";
    std::filesystem::create_directory(dir);
    const std::map<std::string, std::string> contents = {{"../outside.adi", "x"}};
    EXPECT_NE(testing_support::error_of([&] { write_export_package({}, testing::yaml_source("x"), contents, dir); }),
              "no error");
    // From inside the package folder the name leads to its parent, so that is where a stray file
    // would appear. The parent is itself the test's temporary folder.
    EXPECT_FALSE(std::filesystem::exists(tmp.path() / "outside.adi"));
}

}  // namespace
}  // namespace korvale::exports
