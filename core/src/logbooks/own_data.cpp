#include "logbooks/own_data.hpp"

#include <sys/stat.h>

#include <optional>
#include <set>
#include <string>
#include <utility>

#include "base/error.hpp"
#include "logbooks/messages.hpp"
#include "logbooks/registry.hpp"

namespace korvale::logbooks {

namespace fs = std::filesystem;

namespace {

using FileId = std::pair<dev_t, ino_t>;

// The kernel's own limit on links followed in one lookup.
constexpr int kLinksFollowed = 40;

std::optional<FileId> id_of(const fs::path& path, bool follow) {
    struct stat st {};
    if ((follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) return std::nullopt;
    return FileId{st.st_dev, st.st_ino};
}

// The files and folders of the data folder, by identity: the folder itself,
// what it holds, and the same of the logbooks folder and each logbook's
// folder in it. Entries are taken as they are, not through links.
struct OwnData {
    std::set<FileId> files;
    std::set<FileId> folders;
};

void add_folder(OwnData& own, const fs::path& folder, int depth) {
    const auto id = id_of(folder, true);
    if (!id) return;
    own.folders.insert(*id);
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) != 0) continue;
        own.files.insert(FileId{st.st_dev, st.st_ino});
        if (depth > 0 && S_ISDIR(st.st_mode)) add_folder(own, it->path(), depth - 1);
    }
}

OwnData own_data(const fs::path& data_folder) {
    OwnData own;
    add_folder(own, data_folder, 0);
    add_folder(own, data_folder / kLogbooksFolder, 1);
    return own;
}

// Where the path leads once the links it ends in are followed; a link to
// nothing yet leads to where the file would be made.
fs::path followed(fs::path path) {
    for (int i = 0; i < kLinksFollowed; ++i) {
        std::error_code ec;
        if (fs::symlink_status(path, ec).type() != fs::file_type::symlink) break;
        const fs::path target = fs::read_symlink(path, ec);
        if (ec) break;
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return path;
}

// Whether path is one of the own files or folders, or a place inside one
// of the folders, whichever way the path reaches it.
bool reaches(const OwnData& own, const fs::path& path) {
    for (const bool follow : {false, true})
        if (const auto id = id_of(path, follow); id && (own.files.contains(*id) || own.folders.contains(*id)))
            return true;
    std::error_code ec;
    fs::path folder = fs::weakly_canonical(path.parent_path(), ec);
    if (ec) folder = path.parent_path().lexically_normal();
    for (; !folder.empty(); folder = folder.parent_path()) {
        if (const auto id = id_of(folder, true); id && own.folders.contains(*id)) return true;
        if (folder == folder.root_path()) break;
    }
    return false;
}

// The chosen name itself (a link in the data folder would be replaced by a
// save) and what it leads to.
bool is_own(const fs::path& data_folder, const fs::path& chosen) {
    const OwnData own = own_data(data_folder);
    if (reaches(own, chosen)) return true;
    const fs::path target = followed(chosen);
    return target != chosen && reaches(own, target);
}

}  // namespace

void refuse_own_data(const fs::path& data_folder, const fs::path& chosen, ChosenFor use) {
    if (!is_own(data_folder, chosen)) return;
    throw Error(use == ChosenFor::save ? messages::own_data_not_saved_over(chosen.string())
                                       : messages::own_data_not_picked(chosen.string()));
}

}  // namespace korvale::logbooks
