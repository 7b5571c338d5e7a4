#pragma once
// Folders and programs of the build, found from the test program's own place
// in the build tree. No compile carries the absolute folder of a checkout,
// so a build in another clone is served by the compiler cache.
#include <filesystem>
#include <string>

namespace korvale::testing_support {

// The checkout.
std::filesystem::path source_dir();
// The outside test vectors, core/tests/vectors.
std::filesystem::path vectors_dir();
// This program's module folder under core/tests.
std::filesystem::path test_dir();
// A program built beside this one, by its file name.
std::string built_program(const std::string& name);

}  // namespace korvale::testing_support
