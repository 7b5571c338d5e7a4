// The public JSONTestSuite corpus: every y_ file parses, every n_ file is
// refused, i_ files only must not crash.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "json/value.hpp"
#include "support/paths.hpp"

namespace korvale::json {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(JsonSuite, AcceptsAndRefusesAsTheCorpusSays) {
    const fs::path dir = testing_support::vectors_dir() / "json/test_parsing";
    ASSERT_TRUE(fs::is_directory(dir)) << "no JSON test corpus at " << dir;
    int files = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        const std::string data = slurp(entry.path());
        const auto parses = [&] {
            try {
                (void)parse_value(as_bytes(data));
                (void)parse_buffered(as_bytes(data));
                return true;
            } catch (const Error&) {
                return false;
            }
        };
        ++files;
        if (name.starts_with("y_"))
            EXPECT_TRUE(parses()) << name;
        else if (name.starts_with("n_"))
            EXPECT_FALSE(parses()) << name;
        else
            (void)parses();
    }
    EXPECT_GT(files, 300);
}

}  // namespace
}  // namespace korvale::json
