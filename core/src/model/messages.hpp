#pragma once
// The module's user-facing texts, built in the current message language.
// Kept apart because base/messages.hpp and base/text.hpp cannot share a
// translation unit (korvale::text is both a function and a namespace).
#include <string>

namespace korvale::model {

std::string reference_form_message();

}  // namespace korvale::model
