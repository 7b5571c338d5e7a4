#pragma once
// Test helpers of the eQSL tests: messages in English for the length of a
// test, and every file of a folder read whole (to look for secrets).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "base/messages.hpp"

namespace korvale::eqsl::testing {

class English : public ::testing::Test {
protected:
    void SetUp() override { set_message_language(1); }
    void TearDown() override { set_message_language(0); }
};

inline std::string all_files(const std::filesystem::path& folder) {
    std::string out;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        out.append(std::istreambuf_iterator<char>(in), {});
    }
    return out;
}

}  // namespace korvale::eqsl::testing
