#pragma once
// Files and folders the operator chose in a system dialog, handed to the
// page only as tokens: a token is good for one logbook's view, one purpose
// and one hour. The table also carries the workspace lock, which keeps the
// active logbook fixed while commands run against it.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/error.hpp"
#include "base/monotonic.hpp"
#include "base/threads.hpp"
#include "json/json.hpp"

namespace korvale::handlers {

enum class PathGrantKind : std::uint8_t {
    adif = 0,
    recovery = 1,
    backup_folder = 2,
    backup_search = 3,
    backup_file = 4,
    tqsl = 5,
    hamlib = 6,
};

struct PathGrant {
    std::filesystem::path path;  // exactly as chosen, valid Unicode or not
    std::string logbook;
    PathGrantKind kind = PathGrantKind::adif;
    std::int64_t granted_at_ns = 0;
};

// What a pick answers: the path's text for display and its token.
struct PathChoice {
    std::string path;
    std::string selection;
    bool operator==(const PathChoice&) const = default;
};

constexpr auto json_record(json::type_t<PathChoice>) {
    return json::record<PathChoice>("PathChoice", json::field("path", &PathChoice::path),
                                    json::field("selection", &PathChoice::selection));
}

// Shared by readers (commands on the active logbook), exclusive for the
// commands that change it. A waiting writer holds back new readers, so a
// logbook switch is not starved by a stream of requests.
using WorkspaceLock = RwLock;

inline constexpr std::size_t kPathGrantLimit = 512;
inline constexpr std::int64_t kPathGrantSeconds = 3600;

struct PathGrants {
    explicit PathGrants(const MonotonicClock& clock = steady_clock()) : clock(&clock) {}
    // The selection lock: a holder that ends by an exception leaves it
    // poisoned for good, and every later taker fails with
    // "selection lock poisoned" without touching the table.
    std::mutex mutex;
    bool poisoned = false;  // under mutex
    std::unordered_map<std::string, PathGrant> grants;
    WorkspaceLock workspace;
    const MonotonicClock* clock;
};

// Runs f on the token table under the selection lock; an exception out of
// f poisons the lock. "selection lock poisoned" once it is.
template <class F>
decltype(auto) with_selection(PathGrants& grants, F&& f) {
    std::unique_lock lock(grants.mutex);
    if (grants.poisoned) {
        lock.unlock();
        throw Error("selection lock poisoned");
    }
    try {
        return std::forward<F>(f)(grants.grants);
    } catch (...) {
        grants.poisoned = true;
        throw;
    }
}

// Records a new grant (dropping expired ones, and the oldest when the table
// is full) and returns its token with the path's text.
PathChoice grant_path(PathGrants& grants, std::string_view logbook, PathGrantKind kind, std::filesystem::path path);

// Replaces the token in `field` by the granted path's text; "Choose the file
// or folder again in the system dialog." for an unknown token, one of
// another logbook or purpose, or one an hour old.
void check_path_grant(PathGrants& grants, std::string_view logbook, PathGrantKind kind, std::string& field);

// Forgets every grant (the active logbook changes).
void clear_path_grants(PathGrants& grants);

}  // namespace korvale::handlers
