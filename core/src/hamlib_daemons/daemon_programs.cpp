/*
 * Finds the daemon programs by testing for files in the chosen folder and along PATH, and turns
 * failure lines into texts for the operator by looking for known phrases in them.
 */
#include "hamlib_daemons/daemon_programs.hpp"

#include <cstdlib>
#include <system_error>

#include "base/text.hpp"
#include "hamlib_daemons/messages.hpp"

namespace korvale::hamlib_daemons {

namespace fs = std::filesystem;

namespace {
constexpr std::string_view kHamlibSite = "hamlib.github.io";

// With the error code overload a path that cannot be examined counts as no file instead of
// throwing.
bool is_file(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}
}  // namespace

std::string_view program_name(model::HamlibTool tool) noexcept {
    return tool == model::HamlibTool::rig ? "rigctld" : "rotctld";
}

// A chosen folder without the program is no error; the search goes on in PATH.
std::optional<fs::path> locate_hamlib_program(model::HamlibTool tool, const std::optional<std::string>& chosen) {
    const std::string name(program_name(tool));
    if (chosen && !chosen->empty())
        if (const fs::path p = fs::path(*chosen) / name; is_file(p)) return p;
    if (const char* path = std::getenv("PATH")) {
        std::string_view rest(path);
        while (true) {
            const auto colon = rest.find(':');
            const std::string_view entry = rest.substr(0, colon);
            // An empty entry is the working folder, as the shell reads PATH.
            const fs::path p = (entry.empty() ? fs::path(".") : fs::path(entry)) / name;
            if (is_file(p)) return p;
            // Ends only after an entry with no colon behind it, so "/a:" gives "/a" and then an
            // empty entry.
            if (colon == std::string_view::npos) break;
            rest.remove_prefix(colon + 1);
        }
    }
    return std::nullopt;
}

std::string hamlib_missing_hint(model::HamlibTool tool) {
    return format(msg::kMissing, program_name(tool), format(msg::kDownload, kHamlibSite));
}

// The order matters: "bind failed: permission denied" is about the TCP port and must be caught
// before the device tests. Lines that report no failed opening give none, even if they contain
// "busy".
std::optional<std::string> classify_port_open_error(std::string_view line, std::string_view device) {
    const std::string low = text::to_lower(line);
    auto has = [&](std::string_view s) { return low.find(s) != std::string::npos; };
    if (has("address already in use") || (has("bind") && has("fail"))) return tr(msg::kTcpTaken);
    if (!has("unable to open") && !has("open failed")) return std::nullopt;
    if (has("no such file") || has("cannot find the file")) return format(msg::kNoPort, device);
    if (has("busy") || has("access is denied") || has("permission denied")) return format(msg::kPortBusy, device);
    // Shows the line in its own spelling, since the lowered copy serves only the search.
    return format(msg::kCannotOpen, device, text::trim(line));
}

bool is_hamlib_folder_name(const fs::path& entry) {
    return text::to_lower(text::from_utf8_lossy(entry.filename().string())).starts_with("hamlib");
}

}  // namespace korvale::hamlib_daemons
