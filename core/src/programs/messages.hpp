#pragma once
// The programs' user-facing texts, built in the current message language.
// Kept apart because base/messages.hpp and base/text.hpp cannot share a
// translation unit.
#include <string>

namespace korvale::programs {

std::string not_installed_message();  // the same text in both languages
std::string no_signature_message();
std::string definition_differs_message();
std::string grid_entity_label();
std::string name_the_program_message();  // the same text in both languages
std::string too_many_picks_message();
std::string invalid_reference_code_message();
std::string resolve_conflict_first_message();

}  // namespace korvale::programs
