/*
 * Posts a request to the logbook service and reads the answer into a map of upper-cased names and
 * decoded values. The text is first cut at ampersands, pieces that do not start a field are joined
 * back to the value before them, and only then is each value decoded. That order matters: an
 * escaped ampersand (%26) decoded earlier would be taken for a separator.
 */
#include "qrz/reply.hpp"

#include <vector>

#include "base/encoding.hpp"
#include "base/error.hpp"
#include "base/text.hpp"
#include "qrz/messages.hpp"

namespace korvale::qrz {

namespace {

// The narrow set of characters is what tells a new field from the rest of a value: "lt;x" is no
// name because of the semicolon, and an empty name is refused too.
bool is_name(std::string_view s) {
    if (s.empty()) return false;
    for (unsigned char c : s)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

// "a+b%21" becomes "a b!". A percent sign without two hex digits after it, as in "5%" or "%4G", is
// copied as it stands.
std::string form_decode(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < raw.size() && hex_digit_value(static_cast<unsigned char>(raw[i + 1])) >= 0 &&
                   hex_digit_value(static_cast<unsigned char>(raw[i + 2])) >= 0) {
            out += static_cast<char>(hex_digit_value(static_cast<unsigned char>(raw[i + 1])) * 16 +
                                     hex_digit_value(static_cast<unsigned char>(raw[i + 2])));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

// "&#65;" and "&#+65;": the scalar value, or none.
std::optional<char32_t> decimal_reference(std::string_view body) {
    if (!body.starts_with('#')) return std::nullopt;
    body.remove_prefix(1);
    if (body.starts_with('+')) body.remove_prefix(1);
    if (body.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : body) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
        // Checked after each digit, so value times ten stays far within 64 bits however long the
        // digits run.
        if (value > 0xFFFFFFFFu) return std::nullopt;
    }
    // Surrogates and values above 0x10FFFF are not Unicode scalar values, so such a reference
    // stays as text.
    if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
    return static_cast<char32_t>(value);
}

}  // namespace

// Works in a single pass and does not read its own output again: "&amp;lt;" becomes "&lt;" and not
// "<".
std::string decode_qrz_entities(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t amp = text.find('&', i);
        if (amp == std::string_view::npos) {
            out.append(text.substr(i));
            break;
        }
        out.append(text.substr(i, amp - i));
        const std::size_t semi = text.find(';', amp + 1);
        if (semi == std::string_view::npos) {
            out += '&';
            i = amp + 1;
            continue;
        }
        const std::string_view body = text.substr(amp + 1, semi - amp - 1);
        std::optional<char32_t> named;
        if (body == "quot")
            named = U'"';
        else if (body == "apos" || body == "#39")
            named = U'\'';
        else if (body == "amp")
            named = U'&';
        else if (body == "lt")
            named = U'<';
        else if (body == "gt")
            named = U'>';
        else
            named = decimal_reference(body);
        if (named) {
            text::append_utf8(out, *named);
            i = semi + 1;
        } else {
            // Only the ampersand is consumed, because the body may hold another one. In "a & b
            // &lt;" the first body is " b &lt"; going on right after the first ampersand still
            // lets "&lt;" be decoded.
            out += '&';
            i = amp + 1;
        }
    }
    return out;
}

QrzReply parse_qrz_reply(std::string_view text) {
    // Done before splitting, or a line break at the end of the reply would become part of the last
    // value.
    text = text::trim(text);
    struct Raw {
        std::string_view name;
        std::string value;
    };
    // Kept in a list until all pieces are read, since a value is complete only when the next field
    // starts. The names are views into text.
    std::vector<Raw> pairs;
    std::size_t start = 0;
    while (true) {
        const std::size_t amp = text.find('&', start);
        const std::string_view piece = text.substr(start, amp == std::string_view::npos ? amp : amp - start);
        const std::size_t eq = piece.find('=');
        if (eq != std::string_view::npos && is_name(piece.substr(0, eq))) {
            pairs.push_back({piece.substr(0, eq), std::string(piece.substr(eq + 1))});
        } else if (!pairs.empty()) {
            // Puts back the ampersand that the split removed: "REASON=a&b&COUNT=1" gives REASON
            // "a&b" and COUNT "1". A piece of the form name=value starts a new field even when it
            // came from inside a value.
            pairs.back().value += '&';
            pairs.back().value.append(piece);
        } else if (!piece.empty()) {
            // Reached only for text before the first field; empty pieces there are ignored, so an
            // empty reply gives an empty map.
            throw Error(tr(messages::kInvalidResponse));
        }
        if (amp == std::string_view::npos) break;
        start = amp + 1;
    }
    QrzReply reply;
    for (auto& [raw_name, raw_value] : pairs) {
        std::string name = text::ascii_upper(raw_name);
        std::string value;
        // In this branch plus and percent signs stay literal, so a "+" in the ADIF text does not
        // turn into a space.
        if (name == "ADIF" && raw_value.find("&lt;") != std::string::npos) {
            value = decode_qrz_entities(raw_value);
        } else {
            value = form_decode(raw_value);
            // Checked after decoding, because percent escapes can produce any byte.
            if (auto bad = text::validate_utf8(value))
                throw Error(tr(messages::kInvalidEncoding), Error(text::utf8_error_text(*bad)));
        }
        if (!reply.emplace(std::move(name), std::move(value)).second) throw Error(tr(messages::kRepeatedField));
    }
    return reply;
}

QrzReply qrz_request(const QrzLogbookService& service, std::string_view key, std::string_view action,
                     std::optional<FormField> extra) {
    std::vector<FormField> fields{{"KEY", key}, {"ACTION", action}};
    if (extra) fields.push_back(*extra);
    const std::string text = service.post_form(fields);
    // A reply of exactly kReplyLimit bytes still passes.
    if (text.size() > kReplyLimit) throw Error(tr(messages::kTooLarge));
    return parse_qrz_reply(text);
}

}  // namespace korvale::qrz
