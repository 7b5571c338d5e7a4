#pragma once
// The request handlers' user-facing texts, built in the current message
// language. Kept apart from the code that uses korvale::text
// (base/messages.hpp and base/text.hpp do not share a translation unit).
#include <string>
#include <string_view>

namespace korvale::handlers::messages {

// Contact edits and selections.
std::string selection_not_in_trash();
std::string no_contacts_selected();
std::string selection_in_trash_or_conflict();
std::string no_confirmation_chosen();
std::string invalid_date(std::string_view date);

// Exports.
std::string nothing_to_export();

// Sync and joining: the session's connection lock is held elsewhere.
std::string connection_busy();

// QRZ, LoTW and QSL files confirm two-way contacts only.
std::string not_in_listener_logbook();

// Callsign lookups.
std::string lookup_not_set_up();

// Peer confirmation claims pasted or asked for by the operator.
std::string not_a_claim();
std::string no_such_claim();

// QSL files written where the operator chose.
std::string qsl_extension_required();
std::string qsl_file_not_saved();
std::string qsl_folder_file_not_saved();
std::string qsl_contact_gone();

}  // namespace korvale::handlers::messages
