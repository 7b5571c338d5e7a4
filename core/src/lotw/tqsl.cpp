/*
 * Locates the TQSL program and runs it to upload a file. find_tqsl picks the executable, from the
 * saved path or else the usual places; the callable from tqsl_service runs it within a time and
 * output limit and returns its exit status and error text.
 */
#include "lotw/tqsl.hpp"

#include <cstdlib>
#include <system_error>

#include "base/error.hpp"
#include "base/messages.hpp"
#include "base/text.hpp"
#include "bounded_process/bounded_process.hpp"

namespace korvale::lotw {

namespace fs = std::filesystem;

namespace {

constexpr Message kCannotRun{"Nie można uruchomić TQSL: {}", "Cannot run TQSL: {}"};

bool is_non_folder(const fs::path& p) {
    // The error code overloads keep an unreadable path from throwing; it simply does not count as
    // found.
    std::error_code ec;
    return fs::exists(p, ec) && !fs::is_directory(p, ec);
}

std::optional<fs::path> in_program_files(const char* variable) {
    const char* value = std::getenv(variable);
    if (value == nullptr) return std::nullopt;
    fs::path p = fs::path(value) / "TrustedQSL" / "tqsl.exe";
    if (is_non_folder(p)) return p;
    return std::nullopt;
}

std::optional<fs::path> on_path() {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return std::nullopt;
    // Takes one entry per turn: for "/usr/bin::bin" it tries /usr/bin/tqsl, skips the empty and
    // the relative entry, and ends with none.
    for (std::string_view rest(path);;) {
        const auto colon = rest.find(':');
        const std::string_view folder = rest.substr(0, colon);
        // Only absolute folders: the working folder is nobody's choice here.
        if (!folder.empty() && folder.front() == '/')
            if (fs::path p = fs::path(folder) / "tqsl"; is_non_folder(p)) return p;
        if (colon == std::string_view::npos) return std::nullopt;
        rest.remove_prefix(colon + 1);
    }
}

}  // namespace

std::vector<std::string> tqsl_upload_args(std::string_view location, const fs::path& file) {
    return {"-d", "-q", "-u", "-a", "compliant", "-l", std::string(location), file.string()};
}

TqslService tqsl_service(std::chrono::nanoseconds time_limit) {
    return TqslService{[time_limit](const fs::path& program, std::string_view location, const fs::path& file) {
        bounded_process::BoundedOutput out;
        try {
            out = bounded_process::run_bounded_process({program.string(), tqsl_upload_args(location, file), true},
                                                       time_limit, kTqslOutputLimit);
        } catch (const Error& e) {
            // Only a failed run throws. A nonzero exit status is returned in the outcome for the
            // caller to judge.
            throw Error(format(kCannotRun, e.full_text()));
        }
        return LotwUploadOutcome{static_cast<std::int32_t>(out.status), text::from_utf8_lossy(out.stderr_bytes)};
    }};
}

const TqslService& production_tqsl_service() {
    static const TqslService service = tqsl_service();
    return service;
}

std::optional<fs::path> find_tqsl(std::string_view saved) {
    const std::string_view trimmed = text::trim(saved);
    if (!trimmed.empty()) {
        const fs::path p(trimmed);
        if (is_non_folder(p)) return p;
        // Lets the user choose a macOS application folder: "/Applications/tqsl.app" leads to
        // "/Applications/tqsl.app/Contents/MacOS/tqsl".
        if (fs::path bundle = p / "Contents" / "MacOS" / "tqsl"; is_non_folder(bundle)) return bundle;
        // A saved path that leads nowhere ends the search, so another installed copy is not used
        // in place of the chosen one.
        return std::nullopt;
    }
    if (auto p = in_program_files("ProgramFiles(x86)")) return p;
    if (auto p = in_program_files("ProgramFiles")) return p;
    return on_path();
}

}  // namespace korvale::lotw
