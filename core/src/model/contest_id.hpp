#pragma once
#include <optional>
#include <string>

#include "model/qso.hpp"

namespace korvale::model {

// The contact's CONTEST_ID field, trimmed and upper-cased (ASCII); none when
// absent or blank.
std::optional<std::string> qso_contest_id(const Qso& qso);

}  // namespace korvale::model
