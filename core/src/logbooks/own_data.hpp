#pragma once
// korvale's own data: the data folder with every logbook's store (and its
// -wal and -shm), backup.json and its lock, the update state, the list of
// logbooks and whatever else korvale keeps there. No export, save or pick
// may reach it: an ADIF file saved over the store ends the logbook, one
// saved over backup.json forgets the backup folder, and a store read and
// closed by a pick ends the locks of the connections open on it.
#include <filesystem>

namespace korvale::logbooks {

enum class ChosenFor { save, pick };

// Refuses, in the operator's language and naming the chosen path, a path
// that is korvale's own data: a file or folder that is one of the data
// folder's own (the same file, however it is named: through symbolic links,
// hard links or another mount of the folder), or a place inside the data
// folder, existing or not yet (a -wal to come, a new file there). Looks only
// at the files' names and identities, and opens none of them.
void refuse_own_data(const std::filesystem::path& data_folder, const std::filesystem::path& chosen, ChosenFor use);

}  // namespace korvale::logbooks
