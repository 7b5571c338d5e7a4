#pragma once
// The pull reader over JSON text: tokens, positions and the syntax texts.
// Record readers drive it through json/json.hpp; it is public so that a
// custom field type can read what it needs.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "json/value.hpp"

namespace korvale::json {

namespace detail {
class TextSource;
}

struct Position {
    std::size_t line = 1;
    std::size_t column = 0;
};

// Thrown inside the readers; the public entry points turn it into
// korvale::Error. An error raised by a value's meaning (wrong type, unknown
// field) carries no position until the enclosing reader stamps the place
// where it stopped.
struct Failure {
    std::string message;
    std::optional<Position> position;
};
[[noreturn]] void fail(std::string message);  // throws Failure without position

// The number as the reader classifies it.
struct Number {
    enum class Kind : std::uint8_t { unsigned_integer, signed_integer, floating } kind;
    std::uint64_t u = 0;
    std::int64_t i = 0;
    double d = 0;
};

// What an "invalid type"/"invalid value" message says was found.
std::string describe(const Number& n);
std::string describe_string(std::string_view s);  // string "..." with debug escaping
std::string describe(const Value& v, std::string_view null_text);

enum class Syntax : std::uint8_t {
    eof_value,
    eof_object,
    eof_list,
    eof_string,
    expected_colon,
    expected_list_comma_or_end,
    expected_object_comma_or_end,
    expected_ident,
    expected_value,
    expected_string,  // unused by the readers; kept for custom fields
    invalid_escape,
    invalid_number,
    number_out_of_range,
    invalid_unicode,
    control_character,
    lone_leading_surrogate,
    unexpected_end_of_hex_escape,
    key_must_be_string,
    trailing_characters,
    trailing_comma,
    recursion_limit,
};
std::string_view syntax_text(Syntax s) noexcept;

class TextReader {
public:
    // check_utf8: the byte reader; every string must be valid UTF-8.
    TextReader(std::string_view text, bool check_utf8) noexcept;

    // Skips white space; the next byte, or -1 at the end. Inline: it is
    // called before every token.
    int peek_ws() noexcept {
        while (index_ < text_.size()) {
            const char c = text_[index_];
            if (c != ' ' && c != '\n' && c != '\t' && c != '\r') return static_cast<unsigned char>(c);
            ++index_;
        }
        return -1;
    }
    int peek() const noexcept { return index_ < text_.size() ? static_cast<unsigned char>(text_[index_]) : -1; }
    void eat() noexcept { ++index_; }
    std::size_t index() const noexcept { return index_; }

    Position position() const noexcept;       // where the reader stands
    Position peek_position() const noexcept;  // the byte it looks at
    [[noreturn]] void fail_here(Syntax s) const;
    [[noreturn]] void fail_peek(Syntax s) const;
    // Stamps the current position on an error that has none.
    void fix(Failure& f) const;

    // After the opening quote: the decoded string (a view of the input when
    // no escape occurs, else of scratch).
    std::string_view parse_string(std::string& scratch);
    void parse_ident(std::string_view rest);  // after its first byte
    // After an optional '-' was eaten (positive false).
    Number parse_number(bool positive);
    // Throws "invalid type: <what stands here>, expected <expected>" at the
    // end of the scalar found ("null", "boolean `true`", "integer `5`",
    // "string \"x\"", ...), or at a bracket ("sequence", "map"); pinned by
    // inner_rows in read_test.cpp.
    [[noreturn]] void invalid_type(std::string_view expected);

    // Reads one whole value and keeps nothing: an unknown member's value.
    // It follows the grammar of parse_value, but a discarded value has no
    // nesting limit, its \u escapes need only their four hex digits (a lone
    // surrogate passes), its numbers only their form (1e400 passes; one cut
    // short by the end is "invalid number"), a control character is placed
    // before it, not after, and a comma is read on as the next entry ("[1,]"
    // is "expected value"). The byte reader still checks the UTF-8 of its
    // strings. Pinned by open_rows in read_test.cpp and the skipped-member
    // cases of fields_test.cpp.
    void skip_value();
    // Reads one whole value into out; sorted: the parsed-value form.
    void parse_value(Value& out, bool sorted);
    // Only white space may follow the top-level value.
    void end();

    // Nesting budget shared by everything read from this text.
    void enter();  // at the opening bracket, before it is eaten
    void leave() noexcept { ++remaining_depth_; }

    std::string scratch;  // reused by readers for keys and strings
    // The request forms read "-0" as the integer 0 (it has no fraction);
    // everywhere else it is the floating point -0.0, as the reference
    // family reads it.
    bool minus_zero_is_integer = false;

private:
    friend class detail::TextSource;

    // What a value is scanned for: read (strings decoded, numbers valued,
    // nesting budgeted) or discarded (skip_value's rules).
    enum class Mode : std::uint8_t { read, discard };
    // The sinks of scan(): one builds a Value, one keeps nothing.
    class Builder;
    class Discarder;
    // step(): the container closes here.
    static constexpr int closed = -2;

    template <Mode M>
    std::string_view scan_string(std::string& scratch);
    template <Mode M>
    Number scan_number(bool positive);
    // From the comma or the opening bracket to the next entry: its first
    // byte, or closed at the closing bracket.
    template <Mode M>
    int step(bool& first, char close);
    // A member's key, from the byte step() returned.
    template <Mode M>
    std::string_view scan_key(int c);
    void colon();
    // One whole value, of any nesting, without recursion.
    template <class Sink>
    void scan(Sink& sink);

    std::string_view text_;
    std::size_t index_ = 0;
    int remaining_depth_ = 128;
    bool check_utf8_;
};

}  // namespace korvale::json
