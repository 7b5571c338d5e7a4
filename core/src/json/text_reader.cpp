/*
 * Reads JSON text through one cursor, index_, which the token scanners, the structure steps and
 * TextSource all move forward. For whole values, scan loops over the text and sends events to a
 * sink: Builder fills a Value with them, Discarder drops them, and the sink's mode decides at
 * compile time how strict and how costly the scanning is. TextSource instead lets a caller pull
 * keys and elements one by one through the same steps. Failures take their line and column from
 * index_ when thrown, so eating a byte before or after a check changes the reported column.
 * Decoded strings share the scratch buffer.
 */
#include "json/text_reader.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>

#include "base/text.hpp"
#include "json/json.hpp"

namespace korvale::json {

// Thrown without a position, for code that does not know where it is in the text; TextReader::fix
// can add one later.
void fail(std::string message) { throw Failure{std::move(message), std::nullopt}; }

// The views point at string literals, so they stay valid for the whole run.
std::string_view syntax_text(Syntax s) noexcept {
    switch (s) {
        case Syntax::eof_value: return "EOF while parsing a value";
        case Syntax::eof_object: return "EOF while parsing an object";
        case Syntax::eof_list: return "EOF while parsing a list";
        case Syntax::eof_string: return "EOF while parsing a string";
        case Syntax::expected_colon: return "expected `:`";
        case Syntax::expected_list_comma_or_end: return "expected `,` or `]`";
        case Syntax::expected_object_comma_or_end: return "expected `,` or `}`";
        case Syntax::expected_ident: return "expected ident";
        case Syntax::expected_value: return "expected value";
        case Syntax::expected_string: return "expected string";
        case Syntax::invalid_escape: return "invalid escape";
        case Syntax::invalid_number: return "invalid number";
        case Syntax::number_out_of_range: return "number out of range";
        case Syntax::invalid_unicode: return "invalid unicode code point";
        case Syntax::control_character: return "control character (\\u0000-\\u001F) found while parsing a string";
        case Syntax::lone_leading_surrogate: return "lone leading surrogate in hex escape";
        case Syntax::unexpected_end_of_hex_escape: return "unexpected end of hex escape";
        case Syntax::key_must_be_string: return "key must be a string";
        case Syntax::trailing_characters: return "trailing characters";
        case Syntax::trailing_comma: return "trailing comma";
        case Syntax::recursion_limit: return "recursion limit exceeded";
    }
    return "";
}

// The text is viewed and not copied, so it must outlive the reader and the undecoded strings
// handed out from it.
TextReader::TextReader(std::string_view text, bool check_utf8) noexcept : text_(text), check_utf8_(check_utf8) {}

namespace {
Position position_of(std::string_view text, std::size_t i) noexcept {
    Position p{1, 0};
    for (std::size_t k = 0; k < i; ++k) {
        if (text[k] == '\n') {
            ++p.line;
            p.column = 0;
        } else {
            ++p.column;
        }
    }
    return p;
}
}  // namespace

Position TextReader::position() const noexcept { return position_of(text_, index_); }
// Counts the byte being looked at as if it had been eaten, and stops at the end of the text. With
// index_ 1 in "[x", position gives column 1 and this gives column 2.
Position TextReader::peek_position() const noexcept { return position_of(text_, std::min(text_.size(), index_ + 1)); }
void TextReader::fail_here(Syntax s) const { throw Failure{std::string(syntax_text(s)), position()}; }
void TextReader::fail_peek(Syntax s) const { throw Failure{std::string(syntax_text(s)), peek_position()}; }
void TextReader::fix(Failure& f) const {
    // A position already present is kept, so the innermost place that knew it wins.
    if (!f.position) f.position = position();
}

void TextReader::enter() {
    // The budget is lowered before the test, so a budget of n admits n - 1 open levels. Callers in
    // scan do this before eating the bracket, which fail_peek then counts in the column.
    if (--remaining_depth_ == 0) fail_peek(Syntax::recursion_limit);
}

// The caller has eaten the first letter, so "ull" completes null. A wrong byte is eaten before the
// failure and counts in its column. What follows the word is not looked at here: in "nullx" the x
// is left for the next step to reject.
void TextReader::parse_ident(std::string_view rest) {
    for (char expected : rest) {
        if (index_ >= text_.size()) fail_here(Syntax::eof_value);
        const char c = text_[index_++];
        if (c != expected) fail_here(Syntax::expected_ident);
    }
}

// ------------------------------------------------------------ tokens

namespace {

int hex_val(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Takes an unsigned char because bytes from 0x80 up would be negative in a signed char and pass
// for control characters.
bool needs_escape(unsigned char c) noexcept { return c == '"' || c == '\\' || c < 0x20; }

// The first byte at or after `from` that ends a plain run of a string: a
// quote, a backslash or a control character; the end when there is none.
// Eight bytes are looked at a time: a byte is flagged by the high bit of
// its lane, and the lowest flag is exact (a borrow only ever reaches the
// lanes above a flagged one).
std::size_t plain_run_end(std::string_view text, std::size_t from) noexcept {
    constexpr std::uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
    // Subtracting one sets the high bit of a zero lane. Masking with ~v drops lanes whose own high
    // bit was already set.
    const auto zero_lanes = [](std::uint64_t v) { return (v - ones) & ~v & highs; };
    std::size_t i = from;
    // The word loop is for little endian machines, where the first byte of the text sits in the
    // lowest lane. Elsewhere the byte loop below does all the work.
    for (; std::endian::native == std::endian::little && i + 8 <= text.size(); i += 8) {
        std::uint64_t w;
        // memcpy reads the word at an address that need not be aligned.
        std::memcpy(&w, text.data() + i, sizeof w);
        // The xor turns a lane holding the wanted character into zero. The last term finds control
        // characters: 0x1F - 0x20 borrows and sets the high bit, while 'A' gives 0x21 and does
        // not. Bytes of 0x80 and above are masked out by ~w, so UTF-8 text runs through.
        const std::uint64_t flagged =
            zero_lanes(w ^ (ones * '"')) | zero_lanes(w ^ (ones * '\\')) | ((w - ones * 0x20) & ~w & highs);
        // A flag is bit 7 of its lane, so a hit in the third byte has 23 zeros below it, and 23 /
        // 8 gives offset 2.
        if (flagged != 0) return i + static_cast<std::size_t>(std::countr_zero(flagged)) / 8;
    }
    while (i < text.size() && !needs_escape(static_cast<unsigned char>(text[i]))) ++i;
    return i;
}

// The byte a one-letter escape stands for; 0 for any other letter.
char short_escape(char e) noexcept {
    // Zero can mean "no such escape" because none of the letters accepted here stands for a zero
    // byte.
    switch (e) {
        case '"': return '"';
        case '\\': return '\\';
        case '/': return '/';
        case 'b': return '\b';
        case 'f': return '\f';
        case 'n': return '\n';
        case 'r': return '\r';
        case 't': return '\t';
        default: return 0;
    }
}

bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

// Decides between overflow and underflow when a decimal does not fit a
// double: the decimal exponent of the first significant digit.
bool magnitude_is_large(std::string_view digits) noexcept {
    long point = 0;
    long first = 0;
    bool seen_point = false;
    bool significant = false;
    std::size_t i = 0;
    for (; i < digits.size(); ++i) {
        const char c = digits[i];
        if (c == '.') {
            seen_point = true;
            continue;
        }
        if (c < '0' || c > '9') break;
        if (!seen_point) ++point;
        if (!significant && c != '0') {
            significant = true;
            first = seen_point ? -(static_cast<long>(i) - point) : point;
        }
    }
    // A mantissa of zeros is not large, whatever its exponent.
    if (!significant) return false;
    long exp = 0;
    if (i < digits.size() && (digits[i] == 'e' || digits[i] == 'E')) {
        ++i;
        bool neg = false;
        if (i < digits.size() && (digits[i] == '+' || digits[i] == '-')) neg = digits[i++] == '-';
        // Stops once the value reaches 100000, so a long exponent cannot overflow exp. The
        // characters are taken as digits unchecked, since scan_number has already checked the
        // form.
        for (; i < digits.size() && exp < 100000; ++i) exp = exp * 10 + (digits[i] - '0');
        if (neg) exp = -exp;
    }
    return first + exp > 0;
}

}  // namespace

// After the opening quote. A read string is decoded into scratch when it
// has escapes; a discarded one is only checked: its \u escapes need four
// hex digits, not a valid pairing of surrogates. A control character is
// reported after it when read, at it when discarded.
template <TextReader::Mode M>
std::string_view TextReader::scan_string(std::string& scratch) {
    const auto hex4 = [&]() -> unsigned {
        if (index_ + 4 > text_.size()) {
            index_ = text_.size();
            fail_here(Syntax::eof_string);
        }
        unsigned n = 0;
        for (int k = 0; k < 4; ++k) {
            const int v = hex_val(text_[index_++]);
            if (v < 0) fail_here(Syntax::invalid_escape);
            n = (n << 4) | static_cast<unsigned>(v);
        }
        return n;
    };
    // begin stays at the first byte of the contents for the UTF-8 check, while start moves past
    // every escape to mark the run not yet copied.
    const std::size_t begin = index_;
    std::size_t start = index_;
    bool copied = false;
    for (;;) {
        index_ = plain_run_end(text_, index_);
        if (index_ == text_.size()) fail_here(Syntax::eof_string);
        const char c = text_[index_];
        if (c == '"') {
            // Without escapes the result is a view into the text itself. With escapes it is a view
            // into scratch and lasts until another string is decoded there. In discard mode
            // nothing is copied, so after an escape the view is just the tail and carries no
            // meaning.
            std::string_view s = text_.substr(start, index_ - start);
            if (copied) {
                scratch.append(s);
                s = scratch;
            }
            // The closing quote is eaten before the UTF-8 check, which is why that check subtracts
            // one from index_ and its failure is placed after the string.
            ++index_;
            // The byte reader: the text between the quotes must be UTF-8
            // (escapes decode to whole characters, so this is the check of
            // the decoded string too).
            if (check_utf8_ && !text::is_valid_utf8(text_.substr(begin, index_ - 1 - begin)))
                fail_here(Syntax::invalid_unicode);
            return s;
        }
        if (c != '\\') {
            if constexpr (M == Mode::read) ++index_;
            fail_here(Syntax::control_character);
        }
        if constexpr (M == Mode::read) {
            // Scratch still holds an earlier string, so it is cleared at the first escape and
            // added to after that.
            if (!copied) {
                scratch.clear();
                copied = true;
            }
            scratch.append(text_.data() + start, index_ - start);
        }
        // Steps over the backslash, which the run copied above does not include.
        ++index_;
        if (index_ >= text_.size()) fail_here(Syntax::eof_string);
        const char e = text_[index_++];
        if (e == 'u') {
            unsigned n = hex4();
            if constexpr (M == Mode::read) {
                // A low surrogate has no meaning without a high one before it.
                if (n >= 0xDC00 && n <= 0xDFFF) fail_here(Syntax::lone_leading_surrogate);
                if (n >= 0xD800 && n <= 0xDBFF) {
                    if (index_ >= text_.size()) fail_here(Syntax::eof_string);
                    if (text_[index_] != '\\') {
                        ++index_;
                        fail_here(Syntax::unexpected_end_of_hex_escape);
                    }
                    ++index_;
                    if (index_ >= text_.size()) fail_here(Syntax::eof_string);
                    if (text_[index_] != 'u') {
                        ++index_;
                        fail_here(Syntax::unexpected_end_of_hex_escape);
                    }
                    ++index_;
                    const unsigned n2 = hex4();
                    if (n2 < 0xDC00 || n2 > 0xDFFF) fail_here(Syntax::lone_leading_surrogate);
                    n = (((n - 0xD800) << 10) | (n2 - 0xDC00)) + 0x10000;
                }
                text::append_utf8(scratch, static_cast<char32_t>(n));
            }
        } else if (const char d = short_escape(e)) {
            if constexpr (M == Mode::read) scratch.push_back(d);
        } else {
            fail_here(Syntax::invalid_escape);
        }
        // The next plain run begins after the escape, so its raw characters are not copied along
        // with it.
        start = index_;
    }
}

// After an optional '-' was eaten (positive false). A read number is
// valued: an integer within 64 bits, else a double, out of range when it
// overflows. A discarded one is only checked for form. Cut short by the end
// of the text, a read number is "EOF while parsing a value", a discarded
// one "invalid number".
template <TextReader::Mode M>
Number TextReader::scan_number(bool positive) {
    constexpr bool valued = M == Mode::read;
    constexpr Syntax cut_short = valued ? Syntax::eof_value : Syntax::invalid_number;
    // start includes the minus sign, which the caller has already eaten.
    const std::size_t start = positive ? index_ : index_ - 1;
    if (index_ >= text_.size()) fail_here(cut_short);
    const char first = text_[index_++];
    std::uint64_t significand = 0;
    bool is_float = false;
    if (first == '0') {
        // A leading zero must stand alone: "01" is refused with the column on the 1, while "0",
        // "0.5" and "0e1" go on.
        if (index_ < text_.size() && is_digit(text_[index_])) fail_peek(Syntax::invalid_number);
    } else if (first >= '1' && first <= '9') {
        significand = static_cast<std::uint64_t>(first - '0');
        while (index_ < text_.size() && is_digit(text_[index_])) {
            if constexpr (valued) {
                const auto digit = static_cast<std::uint64_t>(text_[index_] - '0');
                // Tests before multiplying, so significand cannot wrap. After 1844674407370955161
                // a 5 still fits, giving 2^64 - 1, and a 6 makes the number floating. From then on
                // significand is left alone, and the digits are read again from the text below.
                if (!is_float && significand > (UINT64_MAX - digit) / 10) is_float = true;
                if (!is_float) significand = significand * 10 + digit;
            }
            ++index_;
        }
    } else {
        fail_here(Syntax::invalid_number);
    }
    if (index_ < text_.size() && text_[index_] == '.') {
        is_float = true;
        ++index_;
        const std::size_t digits = index_;
        while (index_ < text_.size() && is_digit(text_[index_])) ++index_;
        // At least one digit must follow the point: "1.x" is an invalid number, and "1." at the
        // end of the text is one cut short.
        if (index_ == digits) fail_peek(index_ < text_.size() ? Syntax::invalid_number : cut_short);
    }
    // Kept so that the zero test below can tell mantissa digits from exponent digits.
    const std::size_t mantissa_end = index_;
    if (index_ < text_.size() && (text_[index_] == 'e' || text_[index_] == 'E')) {
        is_float = true;
        ++index_;
        bool negative_exp = false;
        if (index_ < text_.size() && (text_[index_] == '+' || text_[index_] == '-'))
            negative_exp = text_[index_++] == '-';
        if (index_ >= text_.size()) fail_here(cut_short);
        const char d = text_[index_++];
        if (!is_digit(d)) fail_here(Syntax::invalid_number);
        std::int64_t exp = d - '0';
        while (index_ < text_.size() && is_digit(text_[index_])) {
            const int digit = text_[index_++] - '0';
            if constexpr (valued) {
                // exp was at most INT32_MAX before this step, so the product fits 64 bits.
                exp = exp * 10 + digit;
                // An exponent past 32 bits: zero, or out of range, as soon as
                // it is seen; the rest of its digits are passed over.
                if (exp > INT32_MAX) {
                    // Zero when no nonzero digit comes before the exponent. In "0e9999999999" the
                    // first one is at offset 2 and the mantissa ends at 1, so it counts as zero;
                    // with no nonzero digit at all, npos passes the test as well.
                    const bool zero =
                        text_.substr(start, index_ - start).find_first_of("123456789") >= mantissa_end - start;
                    // "1e9999999999" fails here, while "1e-9999999999" and a zero mantissa give a
                    // signed zero.
                    if (!zero && !negative_exp) fail_here(Syntax::number_out_of_range);
                    while (index_ < text_.size() && is_digit(text_[index_])) ++index_;
                    Number n{};
                    n.kind = Number::Kind::floating;
                    n.d = positive ? 0.0 : -0.0;
                    return n;
                }
            }
        }
    }
    Number n{};
    if constexpr (valued) {
        if (!is_float) {
            // A number without a minus is unsigned even when it would fit a signed type. Minus
            // zero joins it as plain 0 when minus_zero_is_integer is set.
            if (positive || (significand == 0 && minus_zero_is_integer)) {
                n.kind = Number::Kind::unsigned_integer;
                n.u = significand;
                return n;
            }
            // The limit is 2^63, so -9223372036854775808 is still an integer and
            // -9223372036854775809 becomes floating. Zero is kept out so that -0 can keep its sign
            // as a double.
            if (significand != 0 && significand <= static_cast<std::uint64_t>(INT64_MAX) + 1) {
                n.kind = Number::Kind::signed_integer;
                // Negating in unsigned arithmetic wraps without overflow: 5 becomes 2^64 - 5,
                // which converts to -5, and 2^63 converts to the smallest int64.
                n.i = static_cast<std::int64_t>(0 - significand);
                return n;
            }
        }
        // Everything else, -0 included (unless asked otherwise), is floating point.
        const std::size_t from = positive ? start : start + 1;
        // The minus is left out, since magnitude_is_large would stop at it and see no digits. The
        // sign is put back when n.d is set.
        const std::string_view digits = text_.substr(from, index_ - from);
        double d = 0;
        const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), d);
        if (r.ec == std::errc::result_out_of_range) {
            // The library reports too large and too small alike. 1e400 fails here, and 1e-400 goes
            // on as zero.
            if (magnitude_is_large(digits)) fail_here(Syntax::number_out_of_range);
            d = 0;
        }
        n.kind = Number::Kind::floating;
        n.d = positive ? d : -d;
    }
    // In discard mode this is an empty Number, which the caller must not use.
    return n;
}

std::string_view TextReader::parse_string(std::string& scratch) { return scan_string<Mode::read>(scratch); }
Number TextReader::parse_number(bool positive) { return scan_number<Mode::read>(positive); }

// Reads the value that stands here in order to name it, and does not return. A scalar is eaten, so
// the position is after it, and a malformed one is reported with its own syntax error instead.
// Whitespace is not skipped here.
void TextReader::invalid_type(std::string_view expected) {
    const int c = peek();
    std::string found;
    switch (c) {
        case 'n':
            eat();
            parse_ident("ull");
            found = "null";
            break;
        case 't':
            eat();
            parse_ident("rue");
            found = "boolean `true`";
            break;
        case 'f':
            eat();
            parse_ident("alse");
            found = "boolean `false`";
            break;
        case '-':
            eat();
            found = describe(parse_number(false));
            break;
        case '"':
            eat();
            found = describe_string(parse_string(scratch));
            break;
        // Containers are named from their bracket, which is not eaten, so the position is just
        // before it.
        case '[': found = "sequence"; break;
        case '{': found = "map"; break;
        default:
            if (c >= '0' && c <= '9') {
                found = describe(parse_number(true));
                break;
            }
            // Throws, so the code below the switch runs with found filled in.
            fail_peek(Syntax::expected_value);
    }
    throw Failure{msg::invalid_type(found, expected), position()};
}

// ------------------------------------------------------------ structure

// After a comma a read value needs an entry ("trailing comma" before the
// close, "EOF while parsing a value" at the end); a discarded one reads on,
// so what follows is taken as the next entry.
template <TextReader::Mode M>
int TextReader::step(bool& first, char close) {
    // Moves to the next entry and returns its first byte uneaten, or closed with the bracket left
    // for the caller to eat. first is true until the container has had an entry.
    int c = peek_ws();
    if (c == close) return closed;
    // A comma right after the opening bracket is not taken as a separator. In "[,1]" it is
    // returned as the start of an entry, and the value or key scanner then refuses it.
    if (c == ',' && !first) {
        eat();
        c = peek_ws();
        if constexpr (M == Mode::read) {
            if (c == close) fail_peek(Syntax::trailing_comma);
            if (c < 0) fail_peek(Syntax::eof_value);
        }
        return c;
    }
    // The end of the text is tested before the missing comma, so "[1" reports an unfinished list
    // and not a missing separator.
    if (c < 0) fail_peek(close == '}' ? Syntax::eof_object : Syntax::eof_list);
    if (!first) fail_peek(close == '}' ? Syntax::expected_object_comma_or_end : Syntax::expected_list_comma_or_end);
    first = false;
    return c;
}

template <TextReader::Mode M>
std::string_view TextReader::scan_key(int c) {
    // c is the byte that step returned; a negative one means the text has ended.
    if (c != '"') fail_peek(c < 0 ? Syntax::eof_object : Syntax::key_must_be_string);
    eat();
    return scan_string<M>(scratch);
}

// Whitespace may stand before the colon. That after it is left for whoever reads the value.
void TextReader::colon() {
    const int c = peek_ws();
    if (c == ':') {
        eat();
        return;
    }
    fail_peek(c < 0 ? Syntax::eof_object : Syntax::expected_colon);
}

template <class Sink>
void TextReader::scan(Sink& sink) {
    constexpr Mode M = Sink::mode;
    // The open brackets are kept in a string instead of on the call stack, so nesting does not
    // deepen the recursion. Discarded values are not charged to the depth budget either.
    std::string open;  // the brackets of the containers being read, innermost last
    bool first = false;
    for (;;) {
        const int c = peek_ws();
        switch (c) {
            case 'n':
                eat();
                parse_ident("ull");
                sink.null();
                break;
            case 't':
                eat();
                parse_ident("rue");
                sink.boolean(true);
                break;
            case 'f':
                eat();
                parse_ident("alse");
                sink.boolean(false);
                break;
            case '"':
                eat();
                sink.string(scan_string<M>(scratch));
                break;
            case '-':
                eat();
                sink.number(scan_number<M>(false));
                break;
            case '[':
            case '{':
                // The budget is tested before the sink hears of the container, which also keeps
                // Builder within its fixed array.
                if constexpr (M == Mode::read) enter();
                eat();
                open.push_back(static_cast<char>(c));
                sink.begin(c == '{' ? Form::map : Form::seq);
                first = true;
                break;
            default:
                if (c >= '0' && c <= '9') {
                    sink.number(scan_number<M>(true));
                    break;
                }
                fail_peek(c < 0 ? Syntax::eof_value : Syntax::expected_value);
        }
        // On to the next entry, closing every container that ends here.
        for (;;) {
            // With no container open the value is complete. The cursor stays right after it, and
            // what follows is not looked at.
            if (open.empty()) return;
            const bool object = open.back() == '{';
            // Also runs straight after an opening bracket, so "[]" closes here without an element
            // event.
            const int e = step<M>(first, object ? '}' : ']');
            if (e != closed) {
                if (object) {
                    // The sink gets the key before the colon and the value are scanned, because
                    // the view may point into scratch, which the next decoded string overwrites.
                    sink.key(scan_key<M>(e));
                    colon();
                } else {
                    sink.element();
                }
                break;
            }
            eat();
            if constexpr (M == Mode::read) leave();
            open.pop_back();
            sink.end();
            // One flag serves all levels: the container that just closed was an entry of its
            // parent, so the parent is past its first.
            first = false;
        }
    }
}

// Builds the value read: each event fills the slot the last one made.
class TextReader::Builder {
public:
    static constexpr Mode mode = Mode::read;
    explicit Builder(Value& out) noexcept : slot_(&out) {}
    void null() { *slot_ = Value(); }
    void boolean(bool b) { *slot_ = Value(b); }
    void number(const Number& n) {
        switch (n.kind) {
            case Number::Kind::unsigned_integer: *slot_ = Value(static_cast<unsigned long long>(n.u)); break;
            case Number::Kind::signed_integer: *slot_ = Value(static_cast<long long>(n.i)); break;
            case Number::Kind::floating: *slot_ = Value(n.d); break;
        }
    }
    // Copied, because the view may point into the shared scratch buffer.
    void string(std::string_view s) { *slot_ = Value(std::string(s)); }
    void begin(Form form) {
        *slot_ = form == Form::map ? Value::object() : Value::array();
        // Remembers where the container lives, so later entries can be appended to it.
        open_[depth_++] = slot_;
    }
    // Growing the list may move its elements, but no pointer to them is in use by then. An open
    // container is the last entry of its parent, and the parent does not grow until that container
    // has closed.
    void element() { slot_ = &open_[depth_ - 1]->items().emplace_back(); }
    // A repeated key is appended as another member, not merged or refused here.
    void key(std::string_view k) {
        slot_ = &open_[depth_ - 1]->members().emplace_back(Member{std::string(k), Value()}).value;
    }
    // The slot is left as it is, since the next element or key event sets it from the parent.
    void end() noexcept { --depth_; }

private:
    // Where the next value goes: the caller's Value at first, then the entry last appended.
    Value* slot_;
    // Read values draw on the nesting budget, which ends below 128 levels.
    std::array<Value*, 128> open_;
    // The number of open containers; the innermost is at depth_ - 1.
    std::size_t depth_ = 0;
};

// Ignores the events, so skipping a value builds nothing. Errors of form still come from scan.
class TextReader::Discarder {
public:
    static constexpr Mode mode = Mode::discard;
    void null() noexcept {}
    void boolean(bool) noexcept {}
    void number(const Number&) noexcept {}
    void string(std::string_view) noexcept {}
    void begin(Form) noexcept {}
    void element() noexcept {}
    void key(std::string_view) noexcept {}
    void end() noexcept {}
};

void TextReader::skip_value() {
    Discarder sink;
    scan(sink);
}

// If the text is malformed the failure leaves out partly filled. Sorting waits until the whole
// value has been read.
void TextReader::parse_value(Value& out, bool sorted) {
    Builder sink(out);
    scan(sink);
    if (sorted) out.sort_members();
}

// Called after the value. Whitespace up to the end is accepted, and other bytes are refused.
void TextReader::end() {
    if (peek_ws() >= 0) fail_peek(Syntax::trailing_characters);
}

// ------------------------------------------------------------ TextSource

namespace detail {

// The cursor carries the first flag between calls. When this returns false the brace is still
// uneaten and end_map takes it. The key may lie in scratch, so it must be used or copied before
// another string is decoded.
bool TextSource::next_key(Cursor& cur, std::string_view& key) {
    const int c = r_.step<TextReader::Mode::read>(cur.first, '}');
    if (c == TextReader::closed) return false;
    key = r_.scan_key<TextReader::Mode::read>(c);
    return true;
}

// Eats the colon and leaves the value to the caller, so it belongs between next_key and reading
// the value.
void TextSource::value(Cursor&) { r_.colon(); }

bool TextSource::next_element(Cursor& cur) {
    // On true the cursor is at the first byte of the element; on false the bracket is left for
    // end_seq.
    return r_.step<TextReader::Mode::read>(cur.first, ']') != TextReader::closed;
}

void TextSource::end_map() {
    const int c = r_.peek_ws();
    if (c == '}') {
        r_.eat();
        return;
    }
    // The comma is not eaten and what follows it is not examined, so another member after it is
    // reported in the same way.
    if (c == ',') r_.fail_peek(Syntax::trailing_comma);
    r_.fail_peek(c < 0 ? Syntax::eof_object : Syntax::trailing_characters);
}

void TextSource::end_seq() {
    const int c = r_.peek_ws();
    if (c == ']') {
        r_.eat();
        return;
    }
    if (c == ',') {
        // Unlike end_map this looks past the comma. If a reader stops after two elements, "[1,2,]"
        // has a trailing comma and "[1,2,3]" has trailing characters.
        r_.eat();
        r_.fail_peek(r_.peek_ws() == ']' ? Syntax::trailing_comma : Syntax::trailing_characters);
    }
    r_.fail_peek(c < 0 ? Syntax::eof_list : Syntax::trailing_characters);
}

// Closes a container after f has interrupted it: the nesting level is given back, and the closing
// bracket is eaten if it comes next.
void TextSource::abandon(Cursor& cur, Failure& f) noexcept {
    r_.leave();
    try {
        // A failure to close is swallowed, because f is the one to report.
        cur.form == Form::map ? end_map() : end_seq();
    } catch (Failure&) {
    }
    // Done last, so a failure without a position gets the place after the bracket. When f is
    // raised after the 1 in "[1]", that is column 3.
    r_.fix(f);
}

}  // namespace detail

}  // namespace korvale::json
