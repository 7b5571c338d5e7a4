// Parsing a whole text into a Value: the buffered and the parsed-value
// forms, from text and from bytes.
#include "json/value.hpp"

#include "json/json.hpp"

namespace korvale::json {

namespace {
Value parse(std::string_view text, bool check_utf8, bool sorted, bool minus_zero_is_integer = false) {
    Value v;
    try {
        TextReader r(text, check_utf8);
        r.minus_zero_is_integer = minus_zero_is_integer;
        r.parse_value(v, sorted);
        r.end();
    } catch (Failure& f) {
        detail::throw_error(std::move(f));
    }
    return v;
}
}  // namespace

Value parse_buffered(std::string_view text) { return parse(text, false, false); }
Value parse_buffered(ByteView bytes) { return parse(as_chars(bytes), true, false); }
Value parse_value(std::string_view text) { return parse(text, false, true); }
Value parse_value(ByteView bytes) { return parse(as_chars(bytes), true, true); }
Value parse_request_value(std::string_view text) { return parse(text, false, true, true); }
Value parse_request_value(ByteView bytes) { return parse(as_chars(bytes), true, true, true); }

}  // namespace korvale::json
