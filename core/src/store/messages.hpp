#pragma once
// The store's user-facing texts, built in the current message language.
// Kept apart because base/messages.hpp and base/text.hpp cannot share a
// translation unit.
#include <string>

#include "base/error.hpp"

namespace korvale::store {

std::string listener_call_message();
std::string enter_log_name_message();
std::string log_name_too_long_message();
std::string enter_device_name_message();
std::string device_name_too_long_message();
std::string disk_full_message();
std::string no_such_work_profile_message();
// Why this copy of a logbook cannot write when its identity keys are not in
// this computer's secure storage, and what brings the log back.
std::string keys_not_on_this_computer_message();
// Carried by that error, whatever the message language.
extern const ErrorMark kKeysNotOnThisComputer;
// Carried by the error of a write that met a full disk (SQLITE_FULL), so
// that layers above can tell it apart in any message language.
extern const ErrorMark kFullDisk;

}  // namespace korvale::store
