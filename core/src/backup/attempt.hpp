#pragma once
// The record of one backup being written: a small file beside the backups,
// ".korvale-<stem>.attempt", made before the attempt's first file and
// naming every file the attempt makes (its temporary files and its stem).
// The writing process holds an exclusive flock on it for as long as the
// attempt runs, so any process can tell a live attempt from one that died:
// a record nobody holds belongs to an attempt that will never finish, and
// exactly the files it names, no others, are what that attempt left.
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

namespace korvale::backup {

class Attempt {
public:
    // Starts the record in folder for the stem that `draw_stem` gives, drawing
    // another stem when a sweep is holding the record just made (it is about
    // to remove it as dead).
    template <class DrawStem>
    static Attempt begin(const std::filesystem::path& folder, DrawStem&& draw_stem) {
        for (int tries = 0; tries < kTries; ++tries)
            if (Attempt attempt(folder, draw_stem()); attempt.fd_ >= 0) return attempt;
        throw_no_record(folder);
    }
    Attempt(Attempt&& other) noexcept;
    Attempt& operator=(Attempt&&) = delete;
    Attempt(const Attempt&) = delete;
    // Without finish the record stays, unheld: the next sweep clears up.
    ~Attempt();

    const std::string& stem() const noexcept { return stem_; }
    // Written down and flushed before the file of that name is created, so
    // that no kill leaves a file of the attempt that its record leaves out.
    void note_temporary(std::string_view name);
    // The attempt's files are both in place: nothing of it is left over.
    void finish() noexcept;

private:
    static constexpr int kTries = 16;
    Attempt(const std::filesystem::path& folder, std::string stem);
    [[noreturn]] static void throw_no_record(const std::filesystem::path& folder);

    std::filesystem::path path_;
    std::string stem_;
    int fd_ = -1;
};

// Whether a file name is one Attempt gives its records.
bool is_attempt_name(std::string_view name) noexcept;

// The stems of the attempts that live processes are writing in folder; their
// files are not to be touched.
std::set<std::string> live_attempt_stems(const std::filesystem::path& folder);

// Removes what attempts that died left in folder, each from its own record:
// the temporary files it names and the ADIF file of its stem when that
// stem's backup file is missing, then the record. Live attempts, files no
// record names, symbolic links and sub-folders are left alone. Errors are
// ignored: the next sweep tries again.
void clear_dead_attempts(const std::filesystem::path& folder);

}  // namespace korvale::backup
