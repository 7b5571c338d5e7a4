/*
 * Trades a path the operator picked for a random token, and later trades the token back for the
 * path when logbook, purpose and age all match. The three operations reach the table through
 * with_selection, so they run one at a time, and an exception inside one of them shuts the table
 * for later callers. A check does not use a token up: it can be checked again until it expires, is
 * evicted or the table is cleared.
 */
#include "handlers/files/path_grants.hpp"

#include <algorithm>
#include <optional>

#include "base/error.hpp"
#include "base/ids.hpp"
#include "base/messages.hpp"
#include "base/text.hpp"

namespace korvale::handlers {
namespace {

constexpr Message kChooseAgain{"Wybierz plik lub folder ponownie w oknie systemowym.",
                               "Choose the file or folder again in the system dialog."};

// Whole seconds, rounded down: a grant 3599.9 s old counts as 3599 and still passes, while at 3600
// it is refused.
std::int64_t age_seconds(const PathGrants& grants, const PathGrant& grant) {
    return (grants.clock->now_ns() - grant.granted_at_ns) / 1'000'000'000;
}

std::string path_text(const std::filesystem::path& path) { return text::from_utf8_lossy(path.native()); }

}  // namespace

PathChoice grant_path(PathGrants& grants, std::string_view logbook, PathGrantKind kind, std::filesystem::path path) {
    return with_selection(grants, [&](std::unordered_map<std::string, PathGrant>& table) {
        // Expired entries go first, so a live grant is evicted only when 512 unexpired ones
        // remain.
        std::erase_if(table, [&](const auto& entry) { return age_seconds(grants, entry.second) >= kPathGrantSeconds; });
        if (table.size() >= kPathGrantLimit) {
            const auto oldest = std::min_element(table.begin(), table.end(), [](const auto& a, const auto& b) {
                return a.second.granted_at_ns < b.second.granted_at_ns;
            });
            table.erase(oldest);
        }
        std::string token = new_uuid_v4().to_string();
        // The text must be taken here, before the path is moved into the grant below.
        PathChoice choice{path_text(path), token};
        table.emplace(std::move(token), PathGrant{std::move(path), std::string(logbook), kind, grants.clock->now_ns()});
        return choice;
    });
}

void check_path_grant(PathGrants& grants, std::string_view logbook, PathGrantKind kind, std::string& field) {
    // The refusal is thrown once the lock is released: it is an answer, not
    // a failure while holding the table.
    const std::optional<std::filesystem::path> chosen =
        with_selection(grants, [&](std::unordered_map<std::string, PathGrant>& table) {
            const auto it = table.find(field);
            // Age is tested again because expired entries are swept out only when a new grant is
            // made.
            const bool accepted = it != table.end() && it->second.logbook == logbook && it->second.kind == kind &&
                                  age_seconds(grants, it->second) < kPathGrantSeconds;
            return accepted ? std::optional<std::filesystem::path>(it->second.path) : std::nullopt;
        });
    if (!chosen) throw Error(tr(kChooseAgain));
    // The handler gets the path exactly as chosen, bytes and all; only what
    // the page is shown carries replacement characters.
    field = chosen->native();
}

void clear_path_grants(PathGrants& grants) {
    with_selection(grants, [](std::unordered_map<std::string, PathGrant>& table) { table.clear(); });
}

}  // namespace korvale::handlers
