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

    // Skips white space; the next byte, or -1 at the end.
    int peek_ws() noexcept;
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
    // The reference's "invalid type" for what stands here, thrown.
    [[noreturn]] void invalid_type(std::string_view expected);

    // Reads one whole value (used to skip unknown members and to buffer).
    void skip_value();
    void parse_value(Value& out, bool sorted);
    // Only white space may follow the top-level value.
    void end();

    // Nesting budget shared by everything read from this text.
    void enter();  // at the opening bracket, before it is eaten
    void leave() noexcept { ++remaining_depth_; }

    std::string scratch;  // reused by readers for keys and strings

private:
    void parse_tree(Value& out);
    std::string_view text_;
    std::size_t index_ = 0;
    int remaining_depth_ = 128;
    bool check_utf8_;
};

}  // namespace korvale::json
