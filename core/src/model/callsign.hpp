#pragma once
// Helpers for matching contacts across logs and counting confirmations.
#include <span>
#include <string>
#include <string_view>

#include "model/channel.hpp"
#include "model/qso.hpp"

namespace korvale::model {

// DL/SP5ABC/P -> SP5ABC: the segment with a digit, then the longest, the
// later one on a tie.
std::string base_callsign(std::string_view callsign);

// Confirmation sources recorded outside the contact record.
inline constexpr std::string_view kQrzSource = "QRZ";
inline constexpr std::string_view kQslFileSource = "Plik";

// Whether the contact counts as confirmed through the channel, by its ADIF
// fields (card, LoTW, eQSL) or by its recorded sources (QRZ, QSL file).
bool qsl_field_received(Channel channel, const Qso& qso, std::span<const std::string> sources);

// Whether the contact's own fields record a received card, LoTW or eQSL
// confirmation.
bool any_qsl_received(const Qso& qso);

}  // namespace korvale::model
