#pragma once
// The charset labels behind decode_body, for callers that pick an encoding
// themselves and for the tests that hold the table against ICU.
#include <optional>
#include <span>
#include <string_view>

namespace korvale::http {

// Converter names of the encodings ICU does not carry, decoded by hand.
inline constexpr std::string_view kReplacementEncoding = "replacement";
inline constexpr std::string_view kUserDefinedEncoding = "x-user-defined";
inline constexpr std::string_view kLatin10Encoding = "ISO-8859-16";

struct EncodingLabel {
    std::string_view label;      // lower-case
    std::string_view converter;  // an ICU converter name, or one of those above
};
std::span<const EncodingLabel> encoding_labels();

// The converter of a WHATWG label (white space around it and ASCII case
// ignored), or none for an unknown label.
std::optional<std::string_view> encoding_for_label(std::string_view label);
// The converter named by the first known charset parameter of a Content-Type
// value; none when the value holds anything but visible ASCII and tabs.
std::optional<std::string_view> charset_of(std::string_view content_type);

}  // namespace korvale::http
