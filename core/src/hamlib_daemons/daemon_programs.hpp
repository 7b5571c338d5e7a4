#pragma once
// Finding rigctld and rotctld on this computer, the operator's hint when
// they are missing, and what a daemon's complaint about its ports means.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "model/launch.hpp"

namespace korvale::hamlib_daemons {

// "rigctld" or "rotctld".
std::string_view program_name(model::HamlibTool tool) noexcept;

// The chosen folder first, then every PATH entry; the first regular file
// named after the program. Looked up anew on every call.
std::optional<std::filesystem::path> locate_hamlib_program(model::HamlibTool tool,
                                                           const std::optional<std::string>& chosen_folder);
std::string hamlib_missing_hint(model::HamlibTool tool);
// One line of the daemon's standard error; the device as entered, trimmed.
std::optional<std::string> classify_port_open_error(std::string_view line, std::string_view device);
bool is_hamlib_folder_name(const std::filesystem::path& entry);

}  // namespace korvale::hamlib_daemons
