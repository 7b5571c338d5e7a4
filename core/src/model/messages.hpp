#pragma once
// The module's user-facing texts, built in the current message language.
// Kept apart because base/messages.hpp and base/text.hpp cannot share a
// translation unit (korvale::text is both a function and a namespace).
#include <string>

namespace korvale::model {

std::string reference_form_message();
std::string swl_with_call_message();

// Launch and rotor settings checks.
std::string choose_model_message();
std::string choose_port_message();
std::string unknown_speed_message();
std::string rotor_address_message();
std::string rotor_local_address_message();
std::string rotor_limits_message();
std::string parking_range_message();
std::string parking_required_message();

}  // namespace korvale::model
