#include "json/text_reader.hpp"

#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "json/json.hpp"
#include "base/text.hpp"

namespace korvale::json {

void fail(std::string message) { throw Failure{std::move(message), std::nullopt}; }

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

TextReader::TextReader(std::string_view text, bool check_utf8) noexcept : text_(text), check_utf8_(check_utf8) {}

int TextReader::peek_ws() noexcept {
    while (index_ < text_.size()) {
        const char c = text_[index_];
        if (c != ' ' && c != '\n' && c != '\t' && c != '\r') return static_cast<unsigned char>(c);
        ++index_;
    }
    return -1;
}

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
Position TextReader::peek_position() const noexcept {
    return position_of(text_, std::min(text_.size(), index_ + 1));
}
void TextReader::fail_here(Syntax s) const { throw Failure{std::string(syntax_text(s)), position()}; }
void TextReader::fail_peek(Syntax s) const { throw Failure{std::string(syntax_text(s)), peek_position()}; }
void TextReader::fix(Failure& f) const {
    if (!f.position) f.position = position();
}

void TextReader::enter() {
    if (--remaining_depth_ == 0) fail_peek(Syntax::recursion_limit);
}

void TextReader::parse_ident(std::string_view rest) {
    for (char expected : rest) {
        if (index_ >= text_.size()) fail_here(Syntax::eof_value);
        const char c = text_[index_++];
        if (c != expected) fail_here(Syntax::expected_ident);
    }
}

namespace {

int hex_val(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool needs_escape(unsigned char c) noexcept { return c == '"' || c == '\\' || c < 0x20; }

}  // namespace

std::string_view TextReader::parse_string(std::string& scratch) {
    const auto decode_hex = [&]() -> unsigned {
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
    const auto finish = [&](std::string_view s) {
        if (check_utf8_ && !text::is_valid_utf8(s)) fail_here(Syntax::invalid_unicode);
        return s;
    };
    std::size_t start = index_;
    bool copied = false;
    for (;;) {
        while (index_ < text_.size() && !needs_escape(static_cast<unsigned char>(text_[index_]))) ++index_;
        if (index_ == text_.size()) fail_here(Syntax::eof_string);
        const char c = text_[index_];
        if (c == '"') {
            if (!copied) {
                std::string_view s = text_.substr(start, index_ - start);
                ++index_;
                return finish(s);
            }
            scratch.append(text_.data() + start, index_ - start);
            ++index_;
            return finish(scratch);
        }
        if (c == '\\') {
            if (!copied) {
                scratch.clear();
                copied = true;
            }
            scratch.append(text_.data() + start, index_ - start);
            ++index_;
            if (index_ >= text_.size()) fail_here(Syntax::eof_string);
            const char e = text_[index_++];
            switch (e) {
            case '"': scratch.push_back('"'); break;
            case '\\': scratch.push_back('\\'); break;
            case '/': scratch.push_back('/'); break;
            case 'b': scratch.push_back('\b'); break;
            case 'f': scratch.push_back('\f'); break;
            case 'n': scratch.push_back('\n'); break;
            case 'r': scratch.push_back('\r'); break;
            case 't': scratch.push_back('\t'); break;
            case 'u': {
                unsigned n = decode_hex();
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
                    const unsigned n2 = decode_hex();
                    if (n2 < 0xDC00 || n2 > 0xDFFF) fail_here(Syntax::lone_leading_surrogate);
                    n = (((n - 0xD800) << 10) | (n2 - 0xDC00)) + 0x10000;
                }
                text::append_utf8(scratch, static_cast<char32_t>(n));
                break;
            }
            default: fail_here(Syntax::invalid_escape);
            }
            start = index_;
            continue;
        }
        ++index_;
        fail_here(Syntax::control_character);
    }
}

namespace {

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
    if (!significant) return false;
    long exp = 0;
    if (i < digits.size() && (digits[i] == 'e' || digits[i] == 'E')) {
        ++i;
        bool neg = false;
        if (i < digits.size() && (digits[i] == '+' || digits[i] == '-')) neg = digits[i++] == '-';
        for (; i < digits.size() && exp < 100000; ++i) exp = exp * 10 + (digits[i] - '0');
        if (neg) exp = -exp;
    }
    return first + exp > 0;
}

}  // namespace

Number TextReader::parse_number(bool positive) {
    const std::size_t start = positive ? index_ : index_ - 1;
    if (index_ >= text_.size()) fail_here(Syntax::eof_value);
    const char first = text_[index_++];
    std::uint64_t significand = 0;
    bool is_float = false;
    if (first == '0') {
        if (index_ < text_.size() && text_[index_] >= '0' && text_[index_] <= '9') fail_peek(Syntax::invalid_number);
    } else if (first >= '1' && first <= '9') {
        significand = static_cast<std::uint64_t>(first - '0');
        while (index_ < text_.size() && text_[index_] >= '0' && text_[index_] <= '9') {
            const auto digit = static_cast<std::uint64_t>(text_[index_] - '0');
            if (!is_float && significand > (UINT64_MAX - digit) / 10) is_float = true;
            if (!is_float) significand = significand * 10 + digit;
            ++index_;
        }
    } else {
        fail_here(Syntax::invalid_number);
    }
    if (index_ < text_.size() && text_[index_] == '.') {
        is_float = true;
        ++index_;
        const std::size_t digits = index_;
        while (index_ < text_.size() && text_[index_] >= '0' && text_[index_] <= '9') ++index_;
        if (index_ == digits) fail_peek(index_ < text_.size() ? Syntax::invalid_number : Syntax::eof_value);
    }
    const std::size_t mantissa_end = index_;
    if (index_ < text_.size() && (text_[index_] == 'e' || text_[index_] == 'E')) {
        is_float = true;
        ++index_;
        bool negative_exp = false;
        if (index_ < text_.size() && (text_[index_] == '+' || text_[index_] == '-')) negative_exp = text_[index_++] == '-';
        if (index_ >= text_.size()) fail_here(Syntax::eof_value);
        const char d = text_[index_++];
        if (d < '0' || d > '9') fail_here(Syntax::invalid_number);
        std::int64_t exp = d - '0';
        while (index_ < text_.size() && text_[index_] >= '0' && text_[index_] <= '9') {
            exp = exp * 10 + (text_[index_++] - '0');
            // An exponent past 32 bits: the reference gives up right there.
            if (exp > INT32_MAX) {
                const bool zero = text_.substr(start, index_ - start).find_first_of("123456789") >= mantissa_end - start;
                if (!zero && !negative_exp) fail_here(Syntax::number_out_of_range);
                while (index_ < text_.size() && text_[index_] >= '0' && text_[index_] <= '9') ++index_;
                Number n{};
                n.kind = Number::Kind::floating;
                n.d = positive ? 0.0 : -0.0;
                return n;
            }
        }
    }
    Number n{};
    if (!is_float) {
        if (positive) {
            n.kind = Number::Kind::unsigned_integer;
            n.u = significand;
            return n;
        }
        if (significand != 0 && significand <= static_cast<std::uint64_t>(INT64_MAX) + 1) {
            n.kind = Number::Kind::signed_integer;
            n.i = static_cast<std::int64_t>(0 - significand);
            return n;
        }
    }
    // Everything else, -0 included, is floating point.
    const std::string_view digits = text_.substr(positive ? start : start + 1, index_ - (positive ? start : start + 1));
    double d = 0;
    const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), d);
    if (r.ec == std::errc::result_out_of_range) {
        if (magnitude_is_large(digits)) fail_here(Syntax::number_out_of_range);
        d = 0;
    }
    n.kind = Number::Kind::floating;
    n.d = positive ? d : -d;
    return n;
}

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
    case '[': found = "sequence"; break;
    case '{': found = "map"; break;
    default:
        if (c >= '0' && c <= '9') {
            found = describe(parse_number(true));
            break;
        }
        fail_peek(Syntax::expected_value);
    }
    throw Failure{msg::invalid_type(found, expected), position()};
}

// Skipping keeps the reference's own grammar for discarded values: no
// nesting limit, and the texts of its skipping code.
void TextReader::skip_value() {
    std::string frames;
    char enclosing = 0;
    const auto skip_string = [&]() {
        const std::size_t start = index_;
        for (;;) {
            while (index_ < text_.size() && !needs_escape(static_cast<unsigned char>(text_[index_]))) ++index_;
            if (index_ == text_.size()) fail_here(Syntax::eof_string);
            const char c = text_[index_];
            if (c == '"') {
                // Byte input: every string is checked, discarded ones too.
                if (check_utf8_ && !text::is_valid_utf8(text_.substr(start, index_ - start))) {
                    ++index_;
                    fail_here(Syntax::invalid_unicode);
                }
                ++index_;
                return;
            }
            if (c != '\\') fail_here(Syntax::control_character);
            ++index_;
            if (index_ >= text_.size()) fail_here(Syntax::eof_string);
            const char e = text_[index_++];
            switch (e) {
            case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't': break;
            case 'u':
                if (index_ + 4 > text_.size()) {
                    index_ = text_.size();
                    fail_here(Syntax::eof_string);
                }
                for (int k = 0; k < 4; ++k)
                    if (hex_val(text_[index_++]) < 0) fail_here(Syntax::invalid_escape);
                break;
            default: fail_here(Syntax::invalid_escape);
            }
        }
    };
    const auto skip_number = [&]() {
        const char c = index_ < text_.size() ? text_[index_] : '\0';
        if (index_ < text_.size()) ++index_;
        if (c == '0') {
            if (index_ < text_.size() && text_[index_] >= '0' && text_[index_] <= '9') fail_peek(Syntax::invalid_number);
        } else if (c >= '1' && c <= '9') {
            while (index_ < text_.size() && text_[index_] >= '0' && text_[index_] <= '9') ++index_;
        } else {
            fail_here(Syntax::invalid_number);
        }
        if (index_ < text_.size() && text_[index_] == '.') {
            ++index_;
            const std::size_t d = index_;
            while (index_ < text_.size() && text_[index_] >= '0' && text_[index_] <= '9') ++index_;
            if (d == index_) fail_peek(Syntax::invalid_number);
        }
        if (index_ < text_.size() && (text_[index_] == 'e' || text_[index_] == 'E')) {
            ++index_;
            if (index_ < text_.size() && (text_[index_] == '+' || text_[index_] == '-')) ++index_;
            const char d = index_ < text_.size() ? text_[index_] : '\0';
            if (index_ < text_.size()) ++index_;
            if (d < '0' || d > '9') fail_here(Syntax::invalid_number);
            while (index_ < text_.size() && text_[index_] >= '0' && text_[index_] <= '9') ++index_;
        }
    };
    for (;;) {
        const int peek = peek_ws();
        if (peek < 0) fail_peek(Syntax::eof_value);
        char frame = 0;
        switch (peek) {
        case 'n': eat(); parse_ident("ull"); break;
        case 't': eat(); parse_ident("rue"); break;
        case 'f': eat(); parse_ident("alse"); break;
        case '-': eat(); skip_number(); break;
        case '"': eat(); skip_string(); break;
        case '[':
        case '{':
            if (enclosing) frames.push_back(enclosing);
            enclosing = 0;
            eat();
            frame = static_cast<char>(peek);
            break;
        default:
            if (peek >= '0' && peek <= '9') {
                skip_number();
                break;
            }
            fail_peek(Syntax::expected_value);
        }
        bool accept_comma;
        if (frame) {
            accept_comma = false;
        } else if (enclosing) {
            accept_comma = true;
            frame = enclosing;
            enclosing = 0;
        } else if (!frames.empty()) {
            accept_comma = true;
            frame = frames.back();
            frames.pop_back();
        } else {
            return;
        }
        for (;;) {
            const int c = peek_ws();
            if (c == ',' && accept_comma) {
                eat();
                break;
            }
            if ((c == ']' && frame == '[') || (c == '}' && frame == '{')) {
                eat();
                if (frames.empty()) return;
                frame = frames.back();
                frames.pop_back();
                accept_comma = true;
                continue;
            }
            if (c >= 0) {
                if (accept_comma)
                    fail_peek(frame == '[' ? Syntax::expected_list_comma_or_end : Syntax::expected_object_comma_or_end);
                break;
            }
            fail_peek(frame == '[' ? Syntax::eof_list : Syntax::eof_object);
        }
        if (frame == '{') {
            const int c = peek_ws();
            if (c == '"') {
                eat();
            } else {
                fail_peek(c < 0 ? Syntax::eof_object : Syntax::key_must_be_string);
            }
            skip_string();
            const int colon = peek_ws();
            if (colon == ':') {
                eat();
            } else {
                fail_peek(colon < 0 ? Syntax::eof_object : Syntax::expected_colon);
            }
        }
        enclosing = frame;
    }
}

void TextReader::parse_value(Value& out, bool sorted) {
    parse_tree(out);
    if (sorted) out.sort_members();
}

void TextReader::parse_tree(Value& out) {
    const int c = peek_ws();
    if (c < 0) fail_peek(Syntax::eof_value);
    switch (c) {
    case 'n': eat(); parse_ident("ull"); out = Value(); return;
    case 't': eat(); parse_ident("rue"); out = Value(true); return;
    case 'f': eat(); parse_ident("alse"); out = Value(false); return;
    case '-':
    case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9': {
        if (c == '-') eat();
        const Number n = parse_number(c != '-');
        switch (n.kind) {
        case Number::Kind::unsigned_integer: out = Value(static_cast<unsigned long long>(n.u)); break;
        case Number::Kind::signed_integer: out = Value(static_cast<long long>(n.i)); break;
        case Number::Kind::floating: out = Value(n.d); break;
        }
        return;
    }
    case '"': eat(); out = Value(std::string(parse_string(scratch))); return;
    case '[': {
        enter();
        eat();
        out = Value::array();
        auto& items = out.items();
        detail::TextSource s(*this);
        detail::TextSource::Cursor cur{Form::seq};
        try {
            while (s.next_element(cur)) parse_tree(items.emplace_back());
        } catch (Failure& f) {
            s.abandon(cur, f);
            throw;
        }
        s.end(cur);
        return;
    }
    case '{': {
        enter();
        eat();
        out = Value::object();
        auto& members = out.members();
        detail::TextSource s(*this);
        detail::TextSource::Cursor cur{Form::map};
        try {
            std::string_view key;
            while (s.next_key(cur, key)) {
                Member& m = members.emplace_back(Member{std::string(key), Value()});
                s.value(cur);
                parse_tree(m.value);
            }
        } catch (Failure& f) {
            s.abandon(cur, f);
            throw;
        }
        s.end(cur);
        return;
    }
    default: fail_peek(Syntax::expected_value);
    }
}

void TextReader::end() {
    if (peek_ws() >= 0) fail_peek(Syntax::trailing_characters);
}

// ------------------------------------------------------------ TextSource

namespace detail {

// The step to the next entry of an object or array: the comma, or the close.
int TextSource::step(Cursor& cur, char close) {
    int c = r_.peek_ws();
    if (c == close) return -1;
    if (c == ',' && !cur.first) {
        r_.eat();
        c = r_.peek_ws();
    } else if (c >= 0) {
        if (!cur.first)
            r_.fail_peek(close == '}' ? Syntax::expected_object_comma_or_end : Syntax::expected_list_comma_or_end);
        cur.first = false;
    } else {
        r_.fail_peek(close == '}' ? Syntax::eof_object : Syntax::eof_list);
    }
    if (c == close) r_.fail_peek(Syntax::trailing_comma);
    if (c < 0) r_.fail_peek(Syntax::eof_value);
    return c;
}

bool TextSource::next_key(Cursor& cur, std::string_view& key) {
    const int c = step(cur, '}');
    if (c < 0) return false;
    if (c != '"') r_.fail_peek(Syntax::key_must_be_string);
    r_.eat();
    key = r_.parse_string(r_.scratch);
    return true;
}

void TextSource::value(Cursor&) {
    const int c = r_.peek_ws();
    if (c == ':') {
        r_.eat();
        return;
    }
    r_.fail_peek(c < 0 ? Syntax::eof_object : Syntax::expected_colon);
}

bool TextSource::next_element(Cursor& cur) { return step(cur, ']') >= 0; }

void TextSource::end_map() {
    const int c = r_.peek_ws();
    if (c == '}') {
        r_.eat();
        return;
    }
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
        r_.eat();
        r_.fail_peek(r_.peek_ws() == ']' ? Syntax::trailing_comma : Syntax::trailing_characters);
    }
    r_.fail_peek(c < 0 ? Syntax::eof_list : Syntax::trailing_characters);
}

void TextSource::abandon(Cursor& cur, Failure& f) noexcept {
    r_.leave();
    try {
        cur.form == Form::map ? end_map() : end_seq();
    } catch (Failure&) {
    }
    r_.fix(f);
}

}  // namespace detail

}  // namespace korvale::json
