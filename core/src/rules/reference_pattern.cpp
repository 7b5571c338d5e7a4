// A syntax check of reference patterns: the Perl-like dialect without
// look-around or back-references, with ASCII classes (no \p{..}), byte
// escapes allowed, and at most 250 levels of nesting. Only whether the
// pattern parses matters; nothing is compiled or run.
#include <cstddef>
#include <string_view>

#include "rules/checks.hpp"

namespace korvale::rules {

namespace {

constexpr int kNestLimit = 250;

class PatternSyntax {
public:
    explicit PatternSyntax(std::string_view p) noexcept : p_(p) {}

    bool parse() {
        if (!alternation()) return false;
        return i_ == p_.size();
    }

private:
    bool at_end() const noexcept { return i_ >= p_.size(); }
    char peek() const noexcept { return at_end() ? '\0' : p_[i_]; }
    static bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }
    static bool is_hex(char c) noexcept { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
    static bool is_alnum(char c) noexcept { return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

    bool enter() noexcept { return ++depth_ <= kNestLimit; }
    void leave() noexcept { --depth_; }

    // branch ('|' branch)*; stops before ')' or at the end.
    bool alternation() {
        for (;;) {
            if (!branch()) return false;
            if (peek() != '|') return true;
            ++i_;
        }
    }

    bool branch() {
        bool have_atom = false;
        while (!at_end() && peek() != '|' && peek() != ')') {
            const char c = peek();
            if (c == '*' || c == '+' || c == '?') {
                if (!have_atom) return false;  // a repetition of nothing
                ++i_;
                continue;
            }
            if (c == '{') {
                if (!have_atom || !counted_repetition()) return false;
                continue;
            }
            if (!atom()) return false;
            have_atom = true;
        }
        return true;
    }

    // {n}, {n,} or {n,m} with n <= m.
    bool counted_repetition() {
        ++i_;
        unsigned long long low = 0, high = 0;
        if (!decimal(low)) return false;
        high = low;
        if (peek() == ',') {
            ++i_;
            if (peek() == '}') {
                high = ~0ULL;
            } else if (!decimal(high)) {
                return false;
            }
        }
        if (peek() != '}') return false;
        ++i_;
        return low <= high;
    }

    bool decimal(unsigned long long& out) {
        const std::size_t start = i_;
        out = 0;
        while (is_digit(peek())) {
            out = out * 10 + static_cast<unsigned>(peek() - '0');
            if (out > 0xFFFFFFFFULL) return false;
            ++i_;
        }
        return i_ > start;
    }

    bool atom() {
        const char c = p_[i_];
        switch (c) {
            case '(': {
                ++i_;
                if (peek() == '?') {
                    // Only the non-capturing group; flags, names and
                    // look-around are refused.
                    if (p_.substr(i_, 2) != "?:") return false;
                    i_ += 2;
                }
                if (!enter()) return false;
                if (!alternation()) return false;
                leave();
                if (peek() != ')') return false;
                ++i_;
                return true;
            }
            case '[': ++i_; return klass();
            case '\\': return escape(false);
            default: ++i_; return true;  // '.', '^', '$' and literals
        }
    }

    // After '\'. in_class: the escapes that stand for one character or a
    // class are the same; assertions are not classes.
    bool escape(bool in_class) {
        ++i_;
        if (at_end()) return false;
        const char c = p_[i_++];
        switch (c) {
            case 'd':
            case 'D':
            case 'w':
            case 'W':
            case 's':
            case 'S':
            case 'n':
            case 't':
            case 'r':
            case 'f':
            case 'v':
            case 'a': return true;
            case 'b':
            case 'B':
            case 'A':
            case 'z': return !in_class;
            case 'x': return hex_escape(2);
            case 'u': return hex_escape(4);
            case 'U': return hex_escape(8);
            default:
                // Escaped punctuation stands for itself; letters and digits
                // that name nothing here (\p, \1, \k, \Q ...) are refused.
                return static_cast<unsigned char>(c) < 0x80 && !is_alnum(c) && c != ' ';
        }
    }

    // \xHH or \x{H...}; \u and \U with their fixed number of digits or braces.
    bool hex_escape(std::size_t digits) {
        if (peek() == '{') {
            ++i_;
            const std::size_t start = i_;
            unsigned long long v = 0;
            while (is_hex(peek())) {
                v = v * 16 + static_cast<unsigned>(hex_value(peek()));
                if (v > 0x10FFFF) return false;
                ++i_;
            }
            if (i_ == start || peek() != '}') return false;
            ++i_;
            return true;
        }
        for (std::size_t k = 0; k < digits; ++k) {
            if (!is_hex(peek())) return false;
            ++i_;
        }
        return true;
    }
    static int hex_value(char c) noexcept {
        if (is_digit(c)) return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return c - 'A' + 10;
    }

    // After '['. A ']' first (after an optional '^') is literal; ranges must
    // ascend; classes nest; "&&", "--" and "~~" join sets.
    bool klass() {
        if (!enter()) return false;
        if (peek() == '^') ++i_;
        bool first = true;
        int previous = -1;  // the last single character, for a range
        for (;;) {
            if (at_end()) return false;
            const char c = p_[i_];
            if (c == ']' && !first) {
                ++i_;
                leave();
                return true;
            }
            first = false;
            if (c == '[') {
                if (p_.substr(i_, 2) == "[:") {
                    const auto close = p_.find(":]", i_ + 2);
                    if (close == std::string_view::npos) return false;
                    std::string_view name = p_.substr(i_ + 2, close - i_ - 2);
                    if (name.starts_with('^')) name.remove_prefix(1);
                    if (!ascii_class(name)) return false;
                    i_ = close + 2;
                } else {
                    ++i_;
                    if (!klass()) return false;
                }
                previous = -1;
                continue;
            }
            const auto two = p_.substr(i_, 2);
            if (two == "&&" || two == "--" || two == "~~") {
                i_ += 2;
                previous = -1;
                continue;
            }
            if (c == '-' && previous >= 0 && i_ + 1 < p_.size() && p_[i_ + 1] != ']') {
                ++i_;
                int high = -1;
                if (p_[i_] == '\\') {
                    const std::size_t at = i_;
                    if (!escape(true)) return false;
                    high = single_of_escape(at);
                    if (high < 0) return false;  // a range up to a class
                } else if (p_[i_] == '[') {
                    return false;
                } else {
                    high = static_cast<unsigned char>(p_[i_++]);
                }
                if (high < previous) return false;
                previous = -1;
                continue;
            }
            if (c == '\\') {
                const std::size_t at = i_;
                if (!escape(true)) return false;
                previous = single_of_escape(at);
                continue;
            }
            previous = static_cast<unsigned char>(c);
            ++i_;
        }
    }

    // The character an escape at `at` stands for, or -1 for a class; only
    // the forms a range can end in need a value.
    int single_of_escape(std::size_t at) const {
        const char c = p_[at + 1];
        switch (c) {
            case 'd':
            case 'D':
            case 'w':
            case 'W':
            case 's':
            case 'S': return -1;
            case 'n': return '\n';
            case 't': return '\t';
            case 'r': return '\r';
            case 'f': return '\f';
            case 'v': return '\v';
            case 'a': return '\a';
            case 'x':
            case 'u':
            case 'U': {
                int v = 0;
                for (std::size_t k = at + 2; k < i_; ++k)
                    if (is_hex(p_[k])) v = v * 16 + hex_value(p_[k]);
                return v;
            }
            default: return static_cast<unsigned char>(c);
        }
    }

    static bool ascii_class(std::string_view name) {
        static constexpr std::string_view names[] = {"alnum", "alpha", "ascii", "blank", "cntrl", "digit", "graph",
                                                     "lower", "print", "punct", "space", "upper", "word",  "xdigit"};
        for (auto n : names)
            if (n == name) return true;
        return false;
    }

    std::string_view p_;
    std::size_t i_ = 0;
    int depth_ = 0;
};

}  // namespace

bool reference_pattern_parses(std::string_view pattern) { return PatternSyntax(pattern).parse(); }

}  // namespace korvale::rules
