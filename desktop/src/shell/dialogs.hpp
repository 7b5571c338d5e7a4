#pragma once
// The commands that show a file or folder dialog from the back end: the
// saves, which run their export request with the chosen path themselves,
// and the picks, which hand the page a token for the chosen path instead of
// the path. Each holds the workspace for reading from its first step to its
// answer, the open dialog included.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "session/session.hpp"
#include "shell/chooser.hpp"

namespace korvale::shell {

class CommandTable;

// save_adif, save_cabrillo, save_qsl, save_qsl_folder, save_package,
// save_recovery, pick_adif, pick_tqsl, pick_recovery, pick_backup_folder and
// show_backup_folder.
void add_dialog_commands(CommandTable& table);

// The active logbook's backup folder when one is set and is a folder now;
// never fails.
std::optional<std::filesystem::path> start_default_folder(session::Session& session);

// The name a package or recovery-kit save proposes: the export's file name
// without its ".adi" endings (compared case-sensitively) and with `suffix`,
// or `fallback` when there is no name.
std::string kit_file_name(const std::optional<std::string>& adif_name, std::string_view suffix,
                          std::string_view fallback);

}  // namespace korvale::shell
