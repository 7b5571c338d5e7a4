#include "update/update_check.hpp"

#include <mutex>

#include <array>
#include <cstdint>
#include <limits>
#include <system_error>

#include "base/error.hpp"
#include "base/files.hpp"
#include "base/text.hpp"
#include "http/services.hpp"

namespace korvale::update {
namespace {

using Version = std::array<std::uint32_t, 3>;

// Far above any state this program saves: the answer that fills latest and
// url is itself capped at 2 MiB.
// The server keeps its builds per system: this one is the Linux build.
constexpr std::string_view kOperatingSystem = "linux";

constexpr std::size_t kStateFileLimit = std::size_t{16} << 20;

std::optional<std::uint32_t> part_number(std::string_view part) {
    if (part.starts_with('+')) part.remove_prefix(1);
    if (part.empty()) return std::nullopt;
    std::uint64_t n = 0;
    for (const char c : part) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + static_cast<std::uint64_t>(c - '0');
        if (n > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    }
    return static_cast<std::uint32_t>(n);
}

std::optional<Version> parse_version(std::string_view text) {
    text = text::trim(text);
    Version v{};
    for (std::size_t i = 0; i < 3; ++i) {
        const std::size_t dot = text.find('.');
        if (dot == std::string_view::npos && i < 2) return std::nullopt;
        const auto n = part_number(text.substr(0, dot));
        if (!n) return std::nullopt;
        v[i] = *n;
        text = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    }
    return v;
}

}  // namespace

bool is_newer_version(std::string_view latest, std::string_view current) {
    const auto l = parse_version(latest);
    const auto c = parse_version(current);
    return l && c && *l > *c;
}

UpdateStatus update_status(const State& state) {
    const bool newer = state.latest && is_newer_version(*state.latest, kCurrentVersion);
    return UpdateStatus{state.enabled, std::string(kCurrentVersion), state.latest, newer, state.url};
}

std::string update_request_url(const State& state) {
    std::string url = http::service_base(http::Service::update) + "/v1/latest?v=" + std::string(kCurrentVersion) +
                      "&os=" + std::string(kOperatingSystem);
    if (!state.announced) url += "&first=1";
    return url;
}

UpdateStatus check_update(State& state, const Getter& get, std::string_view today, bool now) {
    if (!now && (!state.enabled || state.checked_on == today)) return update_status(state);
    try {
        const std::string body = get(update_request_url(state));
        Answer answer;
        try {
            answer = json::from_bytes<Answer>(body);
        } catch (const Error& e) {
            throw Error("update answer", e);
        }
        state.checked_on = std::string(today);
        state.announced = true;
        state.latest = std::move(answer.version);
        state.url = std::move(answer.url);
    } catch (const Error&) {
        if (now) throw;
    }
    return update_status(state);
}

std::optional<State> read_update_state(const std::filesystem::path& path) {
    // Only a missing file counts as none; a folder on the way that is a
    // file (ENOTDIR) is an error like any other.
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::status(path, ec)) && ec == std::errc::no_such_file_or_directory)
        return std::nullopt;
    const std::string bytes = files::read_capped(path, kStateFileLimit);
    try {
        return json::from_bytes<State>(bytes);
    } catch (const Error& e) {
        throw Error("update state", e);
    }
}

void write_update_state(const std::filesystem::path& path, const State& state) {
    // Requests run side by side and share the one temporary name: two
    // writers at once would interleave in it and rename a torn file into
    // place, which no later read accepts.
    static std::mutex writing;
    std::lock_guard lock(writing);
    if (path.has_parent_path()) files::create_folders_synced(path.parent_path());
    std::filesystem::path temp = path;
    temp += ".new";
    files::write_synced(temp, json::to_compact(state));
    files::replace_synced(temp, path);
}

}  // namespace korvale::update
