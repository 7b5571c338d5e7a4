#pragma once
// Replies of the QRZ Logbook API: NAME=value pairs joined by "&", read
// tolerantly (an ampersand inside a value is glued back on), and the one
// function every QRZ exchange goes through.
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "qrz/service.hpp"

namespace korvale::qrz {

// By upper-cased name; names are unique.
using QrzReply = std::map<std::string, std::string>;

// The reply text read into its fields: white space trimmed at both ends,
// names upper-cased, values form-decoded (ADIF values with "&lt;" have
// their character references decoded instead). Throws "Invalid QRZ
// response.", "Invalid QRZ encoding." or "Repeated QRZ response field.".
QrzReply parse_qrz_reply(std::string_view text);

// The decoding of an ADIF value that carries "&lt;": &quot; &apos; &amp;
// &#39; &lt; &gt; and &#[+]N; (a Unicode scalar value); anything else is
// left as it is.
std::string decode_qrz_entities(std::string_view text);

// KEY, ACTION and the extra field when given, posted through the service;
// the reply parsed but not judged (qrz_result_error does that). Throws the
// service's errors unchanged, "The QRZ response is too large." above 8 MiB
// and the parse errors.
QrzReply qrz_request(const QrzLogbookService& service, std::string_view key, std::string_view action,
                     std::optional<FormField> extra = std::nullopt);

}  // namespace korvale::qrz
