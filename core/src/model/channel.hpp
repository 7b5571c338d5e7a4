#pragma once
// The credit channels through which a contact counts as confirmed; rule
// packs name them in their rules.
#include <cstdint>

namespace korvale::model {

enum class Channel : std::uint8_t { card, lotw, eqsl, qrz, qsl_file };

}  // namespace korvale::model
