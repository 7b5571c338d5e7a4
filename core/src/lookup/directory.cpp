/*
 * Signs in to a callsign directory over HTTP, asks it about a callsign and turns the XML answer
 * into a profile. The session key kept in the context is the shared state: sign-in stores it,
 * lookups reuse it, and an answer that reports it expired leads to one new sign-in and a second
 * try. Answers are not parsed as a document; elements are found by text search, then trimmed and
 * entity-decoded, and an empty field counts as absent.
 */
#include "lookup/directory.hpp"

#include <string.h>

#include <fmt/format.h>

#include "base/encoding.hpp"
#include "base/text.hpp"
#include "http/client.hpp"
#include "http/services.hpp"
#include "lookup/messages.hpp"
#include "model/operating.hpp"

namespace korvale::lookup {

namespace {

using namespace std::chrono;

// Addresses carry the password or the session key: gone from memory once
// the request is over.
struct WipedUrl {
    std::string text;
    // explicit_bzero is used because a plain memset just before destruction may be optimized away.
    // The sign-in answer is held in this type too, as it contains the session key.
    ~WipedUrl() { explicit_bzero(text.data(), text.size()); }
};

std::string lowered(std::string_view s) { return text::ascii_lower(s); }

// Byte positions of the content of the first <name>…</name>.
std::optional<std::pair<std::size_t, std::size_t>> element_span(std::string_view xml, std::string_view name) {
    // The search runs on a lowered copy, but the offsets are used on the original text; this works
    // because ASCII lowering keeps byte positions. The opening tag must match whole, so "name"
    // does not hit <name_fmt>, and a tag with attributes is not found.
    const std::string hay = lowered(xml);
    const std::string key = lowered(name);
    const std::string open = "<" + key + ">";
    const auto start = hay.find(open);
    if (start == std::string::npos) return std::nullopt;
    const std::size_t from = start + open.size();
    const auto end = hay.find("</" + key + ">", from);
    if (end == std::string::npos) return std::nullopt;
    return std::pair{from, end};
}

bool is_scalar_value(std::uint64_t c) { return c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF); }
// Among the control characters only tab, line feed and carriage return pass; 127 to 159 are
// refused as well.
bool is_decodable_char(std::uint64_t c) {
    if (!is_scalar_value(c)) return false;
    if (c < 32) return c == 9 || c == 10 || c == 13;
    return !(c >= 127 && c <= 159);
}

std::optional<std::uint64_t> number_of(std::string_view digits, int base) {
    // Ten digits at most keep the sum far below the 64-bit limit (sixteen to the tenth is 2^40),
    // so the loop needs no overflow check.
    if (digits.empty() || digits.size() > 10) return std::nullopt;
    std::uint64_t n = 0;
    for (const char ch : digits) {
        const int d = hex_digit_value(static_cast<unsigned char>(ch));
        if (d < 0 || d >= base) return std::nullopt;
        n = n * base + d;
    }
    return n;
}

std::optional<std::string> entity_text(std::string_view name) {
    if (name == "lt") return "<";
    if (name == "gt") return ">";
    if (name == "amp") return "&";
    if (name == "quot") return "\"";
    if (name == "apos") return "'";
    if (name.size() < 2 || name[0] != '#') return std::nullopt;
    // "#65" is read in base 10 and "#x41" in base 16 as 4*16+1; both give "A". The x must be
    // lowercase, and a bare "#x" leaves no digits and gives none.
    const auto n = name[1] == 'x' ? number_of(name.substr(2), 16) : number_of(name.substr(1), 10);
    if (!n || !is_decodable_char(*n)) return std::nullopt;
    std::string out;
    text::append_utf8(out, static_cast<char32_t>(*n));
    return out;
}

// Decodes in one pass and never rescans its output, so "&amp;lt;" becomes "&lt;" and not "<". An
// unknown entity costs just its "&", copied as it stands, and the scan goes on from the next byte:
// in "a & b &lt; c" the first "&" stays and the later "&lt;" still becomes "<".
std::string decode_entities(std::string_view s) {
    std::string out;
    std::size_t i = 0;
    while (i < s.size()) {
        if (s[i] == '&') {
            const auto semi = s.find(';', i + 1);
            if (semi != std::string_view::npos) {
                const std::string_view name = s.substr(i + 1, semi - i - 1);
                // Twelve characters fit the longest number accepted: "#x" and ten digits.
                if (!name.empty() && name.size() <= 12) {
                    if (auto t = entity_text(name)) {
                        out += *t;
                        i = semi + 1;
                        continue;
                    }
                }
            }
        }
        out += s[i++];
    }
    return out;
}

std::string base_of(model::Provider provider) {
    return http::service_base(provider == model::Provider::qrz ? http::Service::qrz_xml : http::Service::hamqth);
}

std::string fetch(const LookupContext& context, const std::string& url, const Deadline& deadline) {
    try {
        if (!deadline) return context.fetcher->fetch_text(url);
        // Rounded up, so a remaining fraction of a millisecond still counts as 1 and not as an
        // expired deadline.
        const auto left = ceil<milliseconds>(*deadline - steady_clock::now());
        if (left <= milliseconds::zero()) throw Error(std::string(messages::kDeadlineExceeded));
        return context.fetcher->fetch_text_within(url, left);
    } catch (...) {
        // The deadline error thrown above is caught here as well, so callers see the
        // could-not-connect message for it, with the original error passed along.
        throw Error(format(messages::kCouldNotConnect, directory_label(context.provider)), current_error());
    }
}

std::string field_or_empty(std::string_view record, std::string_view name) {
    return lookup_xml_field(record, name).value_or(std::string());
}

// The profile's descriptive fields by each directory's element names; the
// names and the display name are read apart.
struct FieldElement {
    std::string model::Profile::*member;
    std::string_view qrz;
    std::string_view hamqth;
};
// A row ties one profile member to its element name in either directory: cq_zone is read from
// "cqzone" for QRZ and from "cq" for HamQTH. A new descriptive field needs just a row here.
constexpr FieldElement kFieldElements[] = {
    {&model::Profile::qth, "addr2", "qth"},        {&model::Profile::country, "country", "country"},
    {&model::Profile::dxcc, "dxcc", "adif"},       {&model::Profile::email, "email", "email"},
    {&model::Profile::cq_zone, "cqzone", "cq"},    {&model::Profile::itu_zone, "ituzone", "itu"},
    {&model::Profile::state, "state", "us_state"}, {&model::Profile::county, "county", "us_county"},
    {&model::Profile::iota, "iota", "iota"},
};

// Takes the whole answer beside the record because the QRZ message is searched for in the full
// text. The callsign asked for stands in when the record names none.
model::Profile read_record(model::Provider provider, std::string_view answer, std::string_view record,
                           std::string_view asked, UtcTime at) {
    const bool qrz = provider == model::Provider::qrz;
    model::Profile p;
    for (const auto& f : kFieldElements) p.*f.member = field_or_empty(record, qrz ? f.qrz : f.hamqth);
    p.gridsquare = model::normalize_grid_case(text::trim(field_or_empty(record, "grid")));
    p.provider = std::string(directory_label(provider));
    p.observed_at = at;
    if (!qrz) {
        const auto call = lookup_xml_field(record, "callsign");
        p.call = call ? text::to_upper(*call) : std::string(asked);
        p.name = field_or_empty(record, "nick");
        return p;
    }
    p.call = lookup_xml_field(record, "call").value_or(std::string(asked));
    const auto first = lookup_xml_field(record, "fname");
    const auto last = lookup_xml_field(record, "name");
    p.name = first.value_or(std::string());
    if (auto formatted = lookup_xml_field(record, "name_fmt")) {
        p.display_name = std::move(*formatted);
    } else {
        // Without a formatted name, "Jan" and "Nowak" join to "Jan Nowak"; a last name alone gets
        // no leading space.
        std::string joined = first.value_or(std::string());
        if (last) joined += (joined.empty() ? "" : " ") + *last;
        p.display_name = std::move(joined);
    }
    // A display name that adds nothing to the first name is cleared, as when the record has no
    // last name.
    if (first && p.display_name == *first) p.display_name.clear();
    const auto message = lookup_xml_field(answer, "message");
    p.incomplete = message && text::to_lower(*message).find("subscription") != std::string::npos;
    return p;
}

}  // namespace

std::string_view directory_label(model::Provider provider) noexcept {
    return provider == model::Provider::qrz ? kQrzLabel : kHamQthLabel;
}

// The same unreserved set as the form encoder.
std::string percent_encode_query_value(std::string_view value) { return percent_encode_form_value(value); }

// The result is a view into xml, so that text must outlive it.
std::optional<std::string_view> lookup_xml_element(std::string_view xml, std::string_view name) {
    const auto span = element_span(xml, name);
    if (!span) return std::nullopt;
    return xml.substr(span->first, span->second - span->first);
}

std::optional<std::string> lookup_xml_field(std::string_view xml, std::string_view name) {
    const auto raw = lookup_xml_element(xml, name);
    if (!raw) return std::nullopt;
    // Trimmed before decoding, so a space written as "&#32;" survives while plain whitespace
    // around the content does not.
    std::string decoded = decode_entities(text::trim(*raw));
    if (decoded.empty()) return std::nullopt;
    return decoded;
}

// Both values are encoded before they go in, so a separator inside a password cannot start another
// parameter.
std::string directory_login_url(model::Provider provider, std::string_view username, std::string_view password) {
    const std::string u = percent_encode_query_value(username);
    const std::string p = percent_encode_query_value(password);
    if (provider == model::Provider::qrz)
        return fmt::format("{}/xml/current/?username={};password={};agent={}", base_of(provider), u, p,
                           http::kUserAgent);
    return fmt::format("{}/xml.php?u={}&p={}", base_of(provider), u, p);
}

std::string directory_query_url(model::Provider provider, std::string_view session_key, std::string_view callsign) {
    const std::string k = percent_encode_query_value(session_key);
    const std::string c = percent_encode_query_value(callsign);
    if (provider == model::Provider::qrz)
        return fmt::format("{}/xml/current/?s={}&callsign={}", base_of(provider), k, c);
    return fmt::format("{}/xml.php?id={}&callsign={}&prg={}", base_of(provider), k, c, http::kUserAgent);
}

SecretBytes directory_login(LookupContext& context, const Deadline& deadline) {
    const std::string_view label = directory_label(context.provider);
    WipedUrl url{directory_login_url(context.provider, context.username, context.password.text())};
    WipedUrl answer{fetch(context, url.text, deadline)};
    if (auto error = lookup_xml_field(answer.text, "error")) throw Error(fmt::format("{}: {}", label, *error));
    auto key = lookup_xml_field(answer.text, context.provider == model::Provider::qrz ? "key" : "session_id");
    if (!key) throw Error(format(messages::kNoSessionKey, label));
    // The key moves into SecretBytes first, then the plain copy is wiped; one secret stays in the
    // session for later lookups and another is returned.
    SecretBytes secret = SecretBytes::from_text(*key);
    explicit_bzero(key->data(), key->size());
    context.session.with([&](std::optional<SecretBytes>& kept) { kept = secret; });
    return secret;
}

QueryOutcome query_directory(const LookupContext& context, std::string_view session_key, std::string_view callsign,
                             UtcTime observed_at, const Deadline& deadline) {
    const std::string_view label = directory_label(context.provider);
    std::string answer;
    try {
        WipedUrl url{directory_query_url(context.provider, session_key, callsign)};
        answer = fetch(context, url.text, deadline);
    } catch (const Error& e) {
        // A failed request comes back as an outcome, not a throw, so the caller handles it beside
        // the directory's own answers.
        return e;
    }
    // The first match decides, on the lowered text: "Session Timeout" gives SessionExpired, which
    // the caller answers with a new sign-in. A text that matches nothing is returned as an error
    // under the directory's label.
    if (auto error = lookup_xml_field(answer, "error")) {
        const std::string low = text::to_lower(*error);
        const auto has = [&](std::string_view s) { return low.find(s) != std::string::npos; };
        if (has("not found") || has("nie znaleziono")) return NotFound{};
        if (has("session") || has("timeout")) return SessionExpired{};
        if (has("subscription")) return Error(format(messages::kSubscription, label));
        return Error(fmt::format("{}: {}", label, *error));
    }
    const bool qrz = context.provider == model::Provider::qrz;
    const auto record = lookup_xml_element(answer, qrz ? "callsign" : "search");
    if (!record) return NotFound{};
    return read_record(context.provider, answer, *record, callsign, observed_at);
}

std::optional<model::Profile> lookup_with_session(LookupContext& context, std::string_view callsign,
                                                  UtcTime observed_at, const Deadline& deadline) {
    const std::string call = text::to_upper(text::trim(callsign));
    if (call.empty()) throw Error(std::string(messages::kEnterCallsign));
    std::optional<SecretBytes> key;
    try {
        // The key is copied out under the lock, so the lock is not held during the requests.
        key = context.session.with([](std::optional<SecretBytes>& kept) { return kept; });
    } catch (const Error&) {
        // A poisoned key lock only costs a sign-in.
    }
    if (!key) key = directory_login(context, deadline);
    // If both tries report an expired session, the first leads to a sign-in and the second falls
    // through to the throw below. An unknown callsign returns none at once, without another try.
    for (int attempt = 0; attempt < 2; ++attempt) {
        QueryOutcome outcome = query_directory(context, key->text(), call, observed_at, deadline);
        if (auto* p = std::get_if<model::Profile>(&outcome)) return std::move(*p);
        if (std::holds_alternative<NotFound>(outcome)) return std::nullopt;
        if (auto* e = std::get_if<Error>(&outcome)) throw *e;
        if (attempt == 0) key = directory_login(context, deadline);
    }
    throw Error(format(messages::kRejectsSession, directory_label(context.provider)));
}

// Signs in even when a key is already kept, since the account itself is being tested; the new key
// stays in the session.
void verify_lookup_account(LookupContext& context) { directory_login(context, std::nullopt); }

}  // namespace korvale::lookup
