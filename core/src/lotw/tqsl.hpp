#pragma once
// The TQSL program of the Logbook of the World: where it is, and one
// signed upload of an ADIF file with it. TQSL is reached only through the
// service object, so tests put a fake behind the table.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvale::lotw {

inline constexpr std::chrono::seconds kTqslTimeLimit{300};
inline constexpr std::uint64_t kTqslOutputLimit = 2 * 1024 * 1024;  // bytes per stream

// How one TQSL run ended: its exit code (128 + signal for a killed program)
// and its standard error, decoded as UTF-8 with bad bytes replaced.
struct LotwUploadOutcome {
    std::int32_t exit_code = 0;
    std::string standard_error;
    bool operator==(const LotwUploadOutcome&) const = default;
};

// tqsl_upload (program, station location, file) throws korvale::Error
// "Cannot run TQSL: " + the runner's message when the program cannot be
// started or outlives its time limit.
struct TqslService {
    std::function<LotwUploadOutcome(const std::filesystem::path& program, std::string_view location,
                                    const std::filesystem::path& file)>
        tqsl_upload;
};

// The arguments of one upload: quiet batch mode, no date dialog, already
// uploaded and out-of-range contacts left out, the location as chosen.
std::vector<std::string> tqsl_upload_args(std::string_view location, const std::filesystem::path& file);

// The service that runs the program through the bounded runner (tests
// shorten the limit).
TqslService tqsl_service(std::chrono::nanoseconds time_limit = kTqslTimeLimit);
// The one production service.
const TqslService& production_tqsl_service();

// The program for the saved path: the trimmed path when it names a file,
// else the tqsl inside it as an application bundle, else none (the default
// places are not tried). A blank path tries ProgramFiles(x86) and then
// ProgramFiles joined with TrustedQSL/tqsl.exe, and then tqsl in each
// folder of PATH, where Debian's package puts it.
std::optional<std::filesystem::path> find_tqsl(std::string_view saved);

}  // namespace korvale::lotw
