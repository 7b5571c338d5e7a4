/*
 * Parses an absolute http, https, ws, wss or ftp URL into a Url with normalized parts, and joins
 * such parts back into text. parse_url hands its input to parse, which cuts it into scheme,
 * credentials, host, port and tail, then leaves the host to parse_host and the path to parse_path.
 * The helpers report bad input by throwing UrlFailure, which parse_url turns into an empty result.
 * No state is kept between calls.
 */
#include "http/url.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <vector>

#include <arpa/inet.h>
#include <unicode/uidna.h>

namespace korvale::http {

namespace {

// Thrown by the helpers below and caught in parse_url. why points at a string literal, so it stays
// valid after the stack unwinds.
struct UrlFailure {
    const char* why;
};

bool is_c0_or_space(unsigned char c) { return c <= 0x20; }
bool is_alpha(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Doubles as the list of schemes parse accepts, and tells it which port is redundant and can be
// left out of the Url.
std::optional<std::uint16_t> default_port(std::string_view scheme) {
    if (scheme == "http" || scheme == "ws") return 80;
    if (scheme == "https" || scheme == "wss") return 443;
    if (scheme == "ftp") return 21;
    return std::nullopt;
}

// The percent-encode sets: which bytes besides controls, space and
// non-ASCII a part escapes.
enum class Set { fragment, query, path, userinfo };
bool escapes(Set set, unsigned char c) {
    if (c <= 0x20 || c >= 0x7F) return true;
    switch (set) {
        case Set::fragment: return c == '"' || c == '<' || c == '>' || c == '`';
        case Set::query: return c == '"' || c == '#' || c == '<' || c == '>' || c == '\'';
        case Set::path:
            return c == '"' || c == '#' || c == '<' || c == '>' || c == '?' || c == '`' || c == '{' || c == '}';
        case Set::userinfo:
            return escapes(Set::path, c) || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' ||
                   (c >= '[' && c <= '^') || c == '|';
    }
    return false;
}
// The percent sign is in none of the sets, so escapes already in the text stay as they are and are
// not encoded twice. Escaping works byte by byte: the UTF-8 pair C3 A9 becomes "%C3%A9".
void append_encoded(std::string& out, std::string_view s, Set set) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (unsigned char c : s) {
        if (escapes(set, c)) {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
}

int hex_value(unsigned char c) {
    if (is_digit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
std::string percent_decode(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // An incomplete or non-hex escape is copied through unchanged: "%41" becomes "A", but "%4"
        // stays "%4".
        if (s[i] == '%' && i + 2 < s.size() && hex_value(static_cast<unsigned char>(s[i + 1])) >= 0 &&
            hex_value(static_cast<unsigned char>(s[i + 2])) >= 0) {
            out.push_back(static_cast<char>(hex_value(static_cast<unsigned char>(s[i + 1])) * 16 +
                                            hex_value(static_cast<unsigned char>(s[i + 2]))));
            i += 2;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

// One IPv4 part: decimal, 0x hex or 0 octal; none when it is no number.
std::optional<std::uint64_t> ipv4_number(std::string_view part) {
    if (part.empty()) return std::nullopt;
    int base = 10;
    if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
        base = 16;
        part.remove_prefix(2);
    } else if (part.size() >= 2 && part[0] == '0') {
        base = 8;
        part.remove_prefix(1);
    }
    if (part.empty()) return 0;
    std::uint64_t value = 0;
    for (unsigned char c : part) {
        const int d = base == 16 ? hex_value(c) : (is_digit(c) ? c - '0' : -1);
        if (d < 0 || d >= base) return std::nullopt;
        value = value * static_cast<unsigned>(base) + static_cast<unsigned>(d);
        // Checked after each digit, so value is at most about 2^40 before the next multiplication
        // by up to 16, which therefore cannot overflow 64 bits.
        if (value > 0xFFFFFFFFull * 256) return std::nullopt;  // far past any valid address
    }
    return value;
}

std::vector<std::string_view> split_dots(std::string_view host) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const auto dot = host.find('.', start);
        parts.push_back(host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return parts;
}

// A host whose last label is a number is an IPv4 address, or no host.
bool ends_in_number(std::string_view host) {
    auto parts = split_dots(host);
    // One trailing dot is dropped, so "1.2.3.4." is judged by its "4".
    if (parts.back().empty()) {
        if (parts.size() == 1) return false;
        parts.pop_back();
    }
    const auto last = parts.back();
    // All-digit labels count even where ipv4_number refuses them: "09" is invalid octal, yet it
    // has to reach parse_ipv4 and be rejected there, not pass as a domain name.
    if (!last.empty() && std::all_of(last.begin(), last.end(), [](unsigned char c) { return is_digit(c); }))
        return true;
    return ipv4_number(last).has_value();
}

std::string parse_ipv4(std::string_view host) {
    auto parts = split_dots(host);
    if (parts.back().empty() && parts.size() > 1) parts.pop_back();
    if (parts.size() > 4) throw UrlFailure{"invalid IPv4 address"};
    std::vector<std::uint64_t> numbers;
    for (auto p : parts) {
        auto n = ipv4_number(p);
        if (!n) throw UrlFailure{"invalid IPv4 address"};
        numbers.push_back(*n);
    }
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
        if (numbers[i] > 255) throw UrlFailure{"invalid IPv4 address"};
    std::uint64_t limit = 1;
    for (std::size_t i = 0; i < 5 - numbers.size(); ++i) limit *= 256;
    if (numbers.back() >= limit) throw UrlFailure{"invalid IPv4 address"};
    std::uint64_t address = numbers.back();
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
    char out[16];
    std::snprintf(out, sizeof out, "%u.%u.%u.%u", unsigned(address >> 24 & 255), unsigned(address >> 16 & 255),
                  unsigned(address >> 8 & 255), unsigned(address & 255));
    return out;
}

// The shortest form: the first longest run of two or more zero pieces
// becomes "::"; pieces in lower-case hex; no dotted tail.
std::string serialize_ipv6(const std::array<std::uint8_t, 16>& bytes) {
    std::array<unsigned, 8> pieces{};
    for (int i = 0; i < 8; ++i) pieces[i] = unsigned(bytes[2 * i]) << 8 | bytes[2 * i + 1];
    // Starting at a length of 1 keeps a lone zero piece from being shortened, and the strict
    // comparison below keeps the first of two equally long runs.
    int best = -1, best_len = 1;
    for (int i = 0; i < 8;) {
        if (pieces[i] != 0) {
            ++i;
            continue;
        }
        int j = i;
        while (j < 8 && pieces[j] == 0) ++j;
        if (j - i > best_len) best = i, best_len = j - i;
        i = j;
    }
    std::string out = "[";
    for (int i = 0; i < 8; ++i) {
        if (i == best) {
            // A piece before the run has already written its own colon, so one more completes the
            // pair; only a run at the very start needs both. 2001:db8:0:0:0:0:0:1 gives
            // "[2001:db8::1]".
            out += i == 0 ? "::" : ":";
            i += best_len - 1;
            continue;
        }
        char piece[8];
        std::snprintf(piece, sizeof piece, "%x", pieces[i]);
        out += piece;
        if (i < 7) out += ":";
    }
    return out + "]";
}

// Maps a host name to its ASCII form by UTS 46, so "bücher" becomes "xn--bcher-kva". ICU writes
// into a preallocated buffer, which is then trimmed to the length it reports.
std::string domain_to_ascii(const std::string& domain) {
    UErrorCode status = U_ZERO_ERROR;
    UIDNA* idna = uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII |
                                      UIDNA_NONTRANSITIONAL_TO_UNICODE,
                                  &status);
    if (U_FAILURE(status)) throw UrlFailure{"IDNA unavailable"};
    std::string out(domain.size() * 4 + 64, '\0');
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const int32_t n = uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()), out.data(),
                                             static_cast<int32_t>(out.size()), &info, &status);
    // Closed before the error check, so the handle is released on the throwing path too.
    uidna_close(idna);
    // Lengths and hyphens are not judged for URLs.
    constexpr std::uint32_t kIgnored = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                       UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                       UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
    // ICU reports problems with the name itself in info.errors, not in status, so both have to be
    // checked.
    if (U_FAILURE(status) || (info.errors & ~kIgnored) != 0) throw UrlFailure{"invalid domain"};
    out.resize(static_cast<std::size_t>(n));
    return out;
}

bool forbidden_domain_char(unsigned char c) {
    return c <= 0x20 || c == 0x7F || c == '#' || c == '%' || c == '/' || c == ':' || c == '<' || c == '>' || c == '?' ||
           c == '@' || c == '[' || c == '\\' || c == ']' || c == '^' || c == '|';
}

std::string parse_host(std::string_view input) {
    if (input.empty()) throw UrlFailure{"empty host"};
    if (input.front() == '[') {
        if (input.back() != ']') throw UrlFailure{"invalid IPv6 address"};
        const std::string inner(input.substr(1, input.size() - 2));
        std::array<std::uint8_t, 16> bytes{};
        if (inet_pton(AF_INET6, inner.c_str(), bytes.data()) != 1) throw UrlFailure{"invalid IPv6 address"};
        return serialize_ipv6(bytes);
    }
    const std::string ascii = domain_to_ascii(percent_decode(input));
    if (ascii.empty()) throw UrlFailure{"empty host"};
    // This has to follow decoding and mapping, since decoding can bring in delimiters: "a%2Fb"
    // turns into "a/b" and is refused here. ICU is not asked to apply the STD3 rules that would
    // limit the ASCII characters.
    for (unsigned char c : ascii)
        if (forbidden_domain_char(c)) throw UrlFailure{"invalid domain character"};
    // Tested on the mapped name because UTS 46 turns full-width digits into ASCII ones.
    if (ends_in_number(ascii)) return parse_ipv4(ascii);
    std::string lowered;
    for (char c : ascii) lowered.push_back(lower(c));
    return lowered;
}

bool is_single_dot(std::string_view s) { return s == "." || s == "%2e" || s == "%2E"; }
// An encoded dot counts as a dot, so "%2e%2E" climbs one level just as ".." does.
bool is_double_dot(std::string_view s) {
    std::string l;
    for (char c : s) l.push_back(lower(c));
    return l == ".." || l == ".%2e" || l == "%2e." || l == "%2e%2e";
}

// Resolves dot segments while splitting, with a backslash counting as a slash. A ".." with nothing
// left to remove is ignored. A dot segment at the end adds an empty segment to keep the trailing
// slash: "/a/b/.." gives "/a/", while "/a/./b" gives "/a/b". An empty path yields one empty
// segment and so "/".
std::string parse_path(std::string_view path) {
    std::vector<std::string> segments;
    // path begins after the authority, with "/" (or "\") or empty.
    if (!path.empty()) path.remove_prefix(1);
    std::size_t start = 0;
    for (;;) {
        std::size_t end = start;
        while (end < path.size() && path[end] != '/' && path[end] != '\\') ++end;
        const std::string_view seg = path.substr(start, end - start);
        const bool last = end >= path.size();
        if (is_double_dot(seg)) {
            if (!segments.empty()) segments.pop_back();
            if (last) segments.emplace_back();
        } else if (is_single_dot(seg)) {
            if (last) segments.emplace_back();
        } else {
            std::string encoded;
            append_encoded(encoded, seg, Set::path);
            segments.push_back(std::move(encoded));
        }
        if (last) break;
        start = end + 1;
    }
    std::string out;
    for (const auto& s : segments) out += "/" + s;
    return out.empty() ? "/" : out;
}

Url parse(std::string_view input) {
    // Controls and spaces around the URL go, tabs and line breaks inside.
    while (!input.empty() && is_c0_or_space(static_cast<unsigned char>(input.front()))) input.remove_prefix(1);
    while (!input.empty() && is_c0_or_space(static_cast<unsigned char>(input.back()))) input.remove_suffix(1);
    std::string s;
    for (char c : input)
        if (c != '\t' && c != '\n' && c != '\r') s.push_back(c);

    Url url;
    std::size_t i = 0;
    if (s.empty() || !is_alpha(static_cast<unsigned char>(s[0]))) throw UrlFailure{"relative URL without a base"};
    while (i < s.size() && (is_alpha(static_cast<unsigned char>(s[i])) || is_digit(static_cast<unsigned char>(s[i])) ||
                            s[i] == '+' || s[i] == '-' || s[i] == '.'))
        url.scheme.push_back(lower(s[i++]));
    if (i >= s.size() || s[i] != ':') throw UrlFailure{"relative URL without a base"};
    ++i;
    if (url.scheme != "ftp" && !default_port(url.scheme)) throw UrlFailure{"unsupported scheme"};
    while (i < s.size() && (s[i] == '/' || s[i] == '\\')) ++i;

    std::size_t end = i;
    while (end < s.size() && s[end] != '/' && s[end] != '\\' && s[end] != '?' && s[end] != '#') ++end;
    // This view and tail below point into s, so s must not change from here on.
    std::string_view authority = std::string_view(s).substr(i, end - i);
    // The last @ ends the credentials; earlier ones belong to them and are escaped: "a@b@host"
    // gives the userinfo "a%40b".
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
        const std::string_view info = authority.substr(0, at);
        authority.remove_prefix(at + 1);
        const auto colon = info.find(':');
        append_encoded(url.userinfo, info.substr(0, colon), Set::userinfo);
        // An empty password loses its colon: "user:@host" keeps just "user".
        if (colon != std::string_view::npos && colon + 1 < info.size()) {
            url.userinfo += ":";
            append_encoded(url.userinfo, info.substr(colon + 1), Set::userinfo);
        }
        if (authority.empty()) throw UrlFailure{"credentials without a host"};
    }
    std::string_view host = authority;
    std::string_view port;
    const auto close = authority.rfind(']');
    const auto colon = authority.rfind(':');
    // A colon before the closing bracket is part of an IPv6 address: "[::1]" has no port,
    // "[::1]:8080" has one.
    if (colon != std::string_view::npos && (close == std::string_view::npos || colon > close)) {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
    }
    url.host = parse_host(host);
    if (!port.empty()) {
        if (!std::all_of(port.begin(), port.end(), [](unsigned char c) { return is_digit(c); }))
            throw UrlFailure{"invalid port number"};
        unsigned value = 0;
        const auto [p, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
        // from_chars reports a number too large for unsigned through ec; the second test catches
        // smaller ones such as 70000.
        if (ec != std::errc() || value > 65535) throw UrlFailure{"invalid port number"};
        // https with 443 leaves port unset, so the URL gives the same text with or without it.
        if (default_port(url.scheme) != value) url.port = static_cast<std::uint16_t>(value);
    }

    std::string_view tail = std::string_view(s).substr(end);
    // The fragment is split off first, so a question mark inside it starts no query: "/a#b?c" has
    // none.
    const auto hash = tail.find('#');
    std::string_view before_hash = tail.substr(0, hash);
    const auto question = before_hash.find('?');
    url.rest = parse_path(before_hash.substr(0, question));
    if (question != std::string_view::npos) {
        url.rest += "?";
        append_encoded(url.rest, before_hash.substr(question + 1), Set::query);
    }
    if (hash != std::string_view::npos) {
        url.rest += "#";
        append_encoded(url.rest, tail.substr(hash + 1), Set::fragment);
    }
    return url;
}

}  // namespace

// host already carries the brackets of an IPv6 address, and rest, as parse fills it, begins with
// "/", so the parts need no further separators.
std::string Url::text() const {
    std::string out = scheme + "://";
    if (!userinfo.empty()) out += userinfo + "@";
    out += host;
    if (port) out += ":" + std::to_string(*port);
    return out + rest;
}

// error may be null and is written only on failure. Other exceptions, such as running out of
// memory, pass through to the caller.
std::optional<Url> parse_url(std::string_view text, std::string* error) {
    try {
        return parse(text);
    } catch (const UrlFailure& f) {
        if (error) *error = f.why;
        return std::nullopt;
    }
}

}  // namespace korvale::http
