#include "handlers/files/path_grants.hpp"

#include <algorithm>

#include "base/error.hpp"
#include "base/ids.hpp"
#include "base/messages.hpp"
#include "base/text.hpp"

namespace korvale::handlers {
namespace {

constexpr Message kChooseAgain{"Wybierz plik lub folder ponownie w oknie systemowym.",
                               "Choose the file or folder again in the system dialog."};

std::int64_t age_seconds(const PathGrants& grants, const PathGrant& grant) {
    return (grants.clock->now_ns() - grant.granted_at_ns) / 1'000'000'000;
}

std::string path_text(const std::filesystem::path& path) { return text::from_utf8_lossy(path.native()); }

}  // namespace

PathChoice grant_path(PathGrants& grants, std::string_view logbook, PathGrantKind kind, std::filesystem::path path) {
    std::lock_guard lock(grants.mutex);
    std::erase_if(grants.grants,
                  [&](const auto& entry) { return age_seconds(grants, entry.second) >= kPathGrantSeconds; });
    if (grants.grants.size() >= kPathGrantLimit) {
        const auto oldest =
            std::min_element(grants.grants.begin(), grants.grants.end(), [](const auto& a, const auto& b) {
                return a.second.granted_at_ns < b.second.granted_at_ns;
            });
        grants.grants.erase(oldest);
    }
    std::string token = new_uuid_v4().to_string();
    PathChoice choice{path_text(path), token};
    grants.grants.emplace(std::move(token),
                          PathGrant{std::move(path), std::string(logbook), kind, grants.clock->now_ns()});
    return choice;
}

void check_path_grant(PathGrants& grants, std::string_view logbook, PathGrantKind kind, std::string& field) {
    std::filesystem::path chosen;
    {
        std::lock_guard lock(grants.mutex);
        const auto it = grants.grants.find(field);
        const bool accepted = it != grants.grants.end() && it->second.logbook == logbook && it->second.kind == kind &&
                              age_seconds(grants, it->second) < kPathGrantSeconds;
        if (!accepted) throw Error(tr(kChooseAgain));
        chosen = it->second.path;
    }
    // The handler gets the path exactly as chosen, bytes and all; only what
    // the page is shown carries replacement characters.
    field = chosen.native();
}

void clear_path_grants(PathGrants& grants) {
    std::lock_guard lock(grants.mutex);
    grants.grants.clear();
}

}  // namespace korvale::handlers
