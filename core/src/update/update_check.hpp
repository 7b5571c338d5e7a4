#pragma once
// What the daily update check remembers (update-check.json), what the update
// server answers, and what the front end is shown.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "json/json.hpp"

namespace korvale::update {

inline constexpr std::string_view kCurrentVersion = "0.48.1";

// Every member may be absent; {} is the state of a fresh installation.
struct State {
    bool enabled = true;
    std::string checked_on;  // %Y-%m-%d of the last successful check
    bool announced = false;  // false until the first successful check
    std::optional<std::string> latest;
    std::optional<std::string> url;
    bool operator==(const State&) const = default;
};

// The server may add keys; they are skipped.
struct Answer {
    std::optional<std::string> version;
    std::optional<std::string> url;
    bool operator==(const Answer&) const = default;
};

struct UpdateStatus {
    bool enabled = true;
    std::string current;
    std::optional<std::string> latest;
    bool newer = false;
    std::optional<std::string> url;
    bool operator==(const UpdateStatus&) const = default;
};

// True only when both texts are versions (trimmed, at least three
// "."-separated parts, the first three decimal numbers up to 4294967295 with
// an optional "+") and latest's major, minor, patch exceed current's in that
// order. Pinned by the table in core/tests/update/update_check_test.cpp.
bool is_newer_version(std::string_view latest, std::string_view current);

UpdateStatus update_status(const State& state);

// The state file, in the data folder.
inline constexpr std::string_view kStateFile = "update-check.json";

// Reads the state saved at path. Nothing when the file does not exist (the
// caller then falls back to the logbook's older record or the defaults).
// Content that does not read as a State fails with "update state", the
// reading error as its cause; a file that exists but cannot be read fails
// with the file system's error. Neither failure gives the defaults: a
// damaged file keeps failing until someone repairs it.
std::optional<State> read_update_state(const std::filesystem::path& path);

// Saves state at path as its compact JSON: creates the missing folders,
// writes path + ".new" (created or truncated), then renames it over path,
// so a reader sees the old file or the new one, never half of one. Throws
// the file system's error; a failed step leaves path as it was.
void write_update_state(const std::filesystem::path& path, const State& state);

// The address asked: the update server's /v1/latest with this version and
// system, and "&first=1" until a check has succeeded once.
std::string update_request_url(const State& state);

// Fetches a URL and gives the answer's body, or throws.
using Getter = std::function<std::string(const std::string& url)>;

// Asks the server when now, or when the daily check is on and has not
// succeeded today (%Y-%m-%d). A success records the answer; a failure
// leaves state as it was and is thrown only when now (a body that is no
// Answer fails with "update answer"), so the next request tries again.
UpdateStatus check_update(State& state, const Getter& get, std::string_view today, bool now);

constexpr auto json_record(json::type_t<State>) {
    return json::record<State>("State", json::defaulted("enabled", &State::enabled),
                               json::defaulted("checked_on", &State::checked_on),
                               json::defaulted("announced", &State::announced),
                               json::defaulted("latest", &State::latest), json::defaulted("url", &State::url));
}
constexpr auto json_record(json::type_t<Answer>) {
    return json::record<Answer>("Answer", json::optional("version", &Answer::version),
                                json::optional("url", &Answer::url))
        .skipping_unknown();
}
constexpr auto json_record(json::type_t<UpdateStatus>) {
    return json::record<UpdateStatus>(
        "UpdateStatus", json::field("enabled", &UpdateStatus::enabled), json::field("current", &UpdateStatus::current),
        json::optional("latest", &UpdateStatus::latest), json::field("newer", &UpdateStatus::newer),
        json::optional("url", &UpdateStatus::url));
}

}  // namespace korvale::update
