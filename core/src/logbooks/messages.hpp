#pragma once
// The module's user-facing texts, built in the current message language.
// Kept apart from the code that uses korvale::text (base/messages.hpp and
// base/text.hpp do not share a translation unit).
#include <string>
#include <string_view>

namespace korvale::logbooks::messages {

std::string switch_to_another_logbook_first();
std::string type_the_logbook_name_exactly();
std::string only_a_revoked_device_can_be_hidden();
std::string enter_a_user_name();
std::string enter_a_password();
// A logged entry whose station settings or work profile changed meanwhile.
std::string station_settings_changed();
// A stored view whose text no longer matches its digest.
std::string contact_record_damaged(std::string_view id);
// A rebuild that the signed events themselves refuse.
std::string events_do_not_verify();
// What stands where a logbook's database file should be, when it is not
// korvale's: each names the path, and none of them is overwritten.
std::string store_is_a_folder(std::string_view path);
std::string store_is_no_file(std::string_view path);
std::string store_is_empty(std::string_view path);
std::string store_is_no_database(std::string_view path);
std::string store_is_another_programs(std::string_view path);
std::string store_cannot_be_read(std::string_view path, std::string_view reason);
std::string store_cannot_be_written(std::string_view path, std::string_view reason);
std::string store_folder_cannot_be_written(std::string_view path, std::string_view reason);
std::string store_already_exists(std::string_view path);
// A save or a pick that chose korvale's own data, naming the path chosen.
std::string own_data_not_saved_over(std::string_view path);
std::string own_data_not_picked(std::string_view path);

}  // namespace korvale::logbooks::messages
