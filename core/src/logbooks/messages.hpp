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

}  // namespace korvale::logbooks::messages
