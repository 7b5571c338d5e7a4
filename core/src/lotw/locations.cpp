/*
 * Lists the station locations set up in TQSL. read_tqsl_station_data finds the folder, reads the
 * file under a size cap and hands the text to parse_tqsl_station_data, which cuts out names and
 * callsigns without touching the disk. Failures along the way end in an empty list.
 */
#include "lotw/locations.hpp"

#include <cstdlib>

#include "base/error.hpp"
#include "base/files.hpp"
#include "base/text.hpp"

namespace korvale::lotw {

namespace fs = std::filesystem;

namespace {

// A station file is a few kilobytes; anything far larger is not TQSL's.
constexpr std::size_t kStationFileMax = 16 * 1024 * 1024;

// The search resumes behind the inserted text, so a replacement is not scanned again: "&amp;amp;"
// becomes "&amp;", not "&". from must not be empty, or the loop would not end.
void replace_all(std::string& s, std::string_view from, std::string_view to) {
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

// An empty variable counts as unset, which lets tqsl_folder move on to its next choice.
std::optional<std::string> non_empty_env(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
}

}  // namespace

std::string xml_unescape(std::string_view escaped) {
    std::string out(escaped);
    replace_all(out, "&lt;", "<");
    replace_all(out, "&gt;", ">");
    replace_all(out, "&quot;", "\"");
    replace_all(out, "&apos;", "'");
    // Last, so that "&amp;lt;" ends as the text "&lt;"; decoded first, it would turn into "<".
    replace_all(out, "&amp;", "&");
    return out;
}

// Each piece runs from one element's start to the next, so a location without a <CALL> cannot pick
// up its neighbour's. A tag that merely begins the same way, such as <StationDataFile>, is cut as
// a piece too and dropped for want of a name.
std::vector<StationLocation> parse_tqsl_station_data(std::string_view file) {
    constexpr std::string_view kElement = "<StationData";
    constexpr std::string_view kName = "name=\"";
    constexpr std::string_view kCall = "<CALL>";
    constexpr std::string_view kCallEnd = "</CALL>";
    std::vector<StationLocation> out;
    std::size_t at = file.find(kElement);
    while (at != std::string_view::npos) {
        const std::size_t start = at + kElement.size();
        const std::size_t next = file.find(kElement, start);
        const std::string_view piece = file.substr(start, next == std::string_view::npos ? next : next - start);
        // Advanced before the checks below, since their continue would otherwise repeat the same
        // piece.
        at = next;

        const std::string_view tag = piece.substr(0, piece.find('>'));
        std::string name;
        if (const auto n = tag.find(kName); n != std::string_view::npos) {
            const std::string_view rest = tag.substr(n + kName.size());
            // Cut at the raw quote before decoding, so a &quot; inside the name does not end it
            // early.
            name = xml_unescape(rest.substr(0, rest.find('"')));
        }
        const auto c = piece.find(kCall);
        // Only a missing <CALL> drops the location; an empty one is kept with an empty call.
        if (name.empty() || c == std::string_view::npos) continue;
        const std::string_view rest = piece.substr(c + kCall.size());
        out.push_back(
            {std::move(name), text::ascii_upper(xml_unescape(text::trim(rest.substr(0, rest.find(kCallEnd)))))});
    }
    return out;
}

std::optional<fs::path> tqsl_folder() {
    if (auto dir = non_empty_env("TQSLDIR")) return fs::path(*dir);
    if (auto appdata = non_empty_env("APPDATA")) return fs::path(*appdata) / "TrustedQSL";
    if (auto home = non_empty_env("HOME")) return fs::path(*home) / ".tqsl";
    return std::nullopt;
}

std::vector<StationLocation> read_tqsl_station_data() {
    const auto folder = tqsl_folder();
    if (!folder) return {};
    std::string content;
    try {
        content = files::read_capped(*folder / "station_data", kStationFileMax);
    } catch (const Error&) {
        return {};
    }
    // Locations have a JSON form, and JSON text must be UTF-8, so a file in another encoding is
    // dropped whole.
    if (!text::is_valid_utf8(content)) return {};
    return parse_tqsl_station_data(content);
}

}  // namespace korvale::lotw
