#include "support/paths.hpp"

#include <stdexcept>

namespace korvale::testing_support {

namespace {

std::filesystem::path program_dir() {
    std::error_code failed;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", failed);
    if (failed) throw std::runtime_error("cannot find the test program's own file: " + failed.message());
    return self.parent_path();
}

}  // namespace

// Both are relative: the checkout from the program's folder, the module's
// tests from the checkout.
std::filesystem::path source_dir() {
    auto dir = (program_dir() / KORVALE_SOURCE_FROM_BUILD).lexically_normal();
    return dir.has_filename() ? dir : dir.parent_path();
}

std::filesystem::path vectors_dir() { return source_dir() / "core/tests/vectors"; }

std::filesystem::path test_dir() { return source_dir() / KORVALE_TEST_MODULE; }

std::string built_program(const std::string& name) { return (program_dir() / name).string(); }

}  // namespace korvale::testing_support
