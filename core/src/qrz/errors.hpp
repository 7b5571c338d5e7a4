#pragma once
// Judging a reply's RESULT and REASON, and keeping the API key out of any
// text that may quote the request.
#include <string>
#include <string_view>

#include "qrz/reply.hpp"

namespace korvale::qrz {

inline constexpr std::string_view kKeyMarker = "[klucz]";
inline constexpr std::size_t kReasonLimit = 300;  // characters of REASON that reach a message

// The reply itself when RESULT is exactly "OK"; otherwise throws the
// message an operator can act on (no result, the key not recognised, no
// subscription, "QRZ: <reason>", or the refusal without a reason).
const QrzReply& qrz_result_error(const QrzReply& reply, std::string_view key);

// The text with every occurrence of the key, and of the key without its
// hyphens, replaced by "[klucz]"; ASCII letters compared without case.
std::string qrz_redact_key(std::string_view text, std::string_view key);

}  // namespace korvale::qrz
