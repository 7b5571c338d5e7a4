/*
 * Turns eQSL's inbox page into an address that may be fetched, without doing any transfer itself.
 * eqsl_parse_inbox_page finds the link as the page wrote it, and eqsl_resolve_file_link makes it
 * absolute and holds it against the base address. The link is untested until that second step, so
 * it must not be fetched straight from the first.
 */
#include "eqsl/inbox.hpp"

#include <curl/curl.h>

#include <memory>

#include "base/text.hpp"
#include "eqsl/messages.hpp"

namespace korvale::eqsl {

namespace {

// Kept in lower case because it is sought in the lower-cased copy of the page.
constexpr std::string_view kBuilt = "your adif log file has been built";

struct UrlCloser {
    void operator()(CURLU* u) const noexcept { curl_url_cleanup(u); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlCloser>;

// One part of a parsed address; none when the address lacks it.
std::optional<std::string> part_of(CURLU* url, CURLUPart part) {
    char* value = nullptr;
    // curl allocates the text, so it is copied and then released with curl_free.
    if (curl_url_get(url, part, &value, 0) != CURLUE_OK || !value) return std::nullopt;
    std::string out(value);
    curl_free(value);
    return out;
}

// Null means the address does not parse; only a failed allocation throws. The flag lets schemes
// unknown to curl through, so that the scheme check in eqsl_resolve_file_link is what refuses
// them.
UrlHandle parsed(std::string_view address) {
    UrlHandle url(curl_url());
    if (!url) throw Error("out of memory");
    if (curl_url_set(url.get(), CURLUPART_URL, std::string(address).c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return nullptr;
    return url;
}

// What a browser does to a link before reading it: spaces and controls
// around it go, tabs and line breaks inside it go, and a backslash before
// the query stands for a slash.
std::string cleaned_link(std::string_view link) {
    while (!link.empty() && static_cast<unsigned char>(link.front()) <= 0x20) link.remove_prefix(1);
    while (!link.empty() && static_cast<unsigned char>(link.back()) <= 0x20) link.remove_suffix(1);
    std::string out;
    bool in_query = false;
    for (const char c : link) {
        // For example, "..\a\b.adi?x=\1" becomes "../a/b.adi?x=\1": the backslash after the
        // question mark stays.
        if (c == '\t' || c == '\n' || c == '\r') continue;
        if (c == '?' || c == '#') in_query = true;
        out += (c == '\\' && !in_query) ? '/' : c;
    }
    return out;
}

}  // namespace

Error eqsl_connect_error() { return Error(tr(messages::kCannotConnect)); }

std::optional<std::string> eqsl_parse_inbox_page(std::string_view page) {
    const std::string lower = text::ascii_lower(page);
    // Tested before the login words, so a page that offers a file is not taken for a refusal
    // because it also mentions a password or an error.
    if (lower.find(kBuilt) != std::string::npos) {
        std::size_t at = 0;
        while (true) {
            // Lower-casing ASCII keeps every byte in place, so positions found in lower hold for
            // page too, and the link keeps its own case.
            const std::size_t href = lower.find("href=", at);
            if (href == std::string::npos) throw Error(tr(messages::kNoFile));
            const std::size_t start = href + 5;
            std::size_t begin = start, end = 0, next = 0;
            // A quoted value runs to the same kind of quote and may hold spaces; an unquoted one
            // ends at a space or ">". A value with no end gives up the search.
            if (start < page.size() && (page[start] == '"' || page[start] == '\'')) {
                begin = start + 1;
                end = page.find(page[start], begin);
                if (end == std::string_view::npos) throw Error(tr(messages::kNoFile));
                next = end + 1;
            } else {
                end = page.find_first_of(" >", start);
                if (end == std::string_view::npos) throw Error(tr(messages::kNoFile));
                next = end;
            }
            const std::string_view value = page.substr(begin, end - begin);
            // Only the ending counts: "x/AB123.ADI" is taken, "x/ab.adi?n=1" is passed over and
            // the search goes on behind it.
            if (value.size() >= 4 && text::ascii_iequals(value.substr(value.size() - 4), ".adi"))
                return std::string(value);
            at = next;
        }
    }
    // "error" alone is not enough; without "password" or "username" the page falls through to the
    // later tests.
    const bool login = lower.find("error") != std::string::npos &&
                       (lower.find("password") != std::string::npos || lower.find("username") != std::string::npos);
    if (login) throw Error(tr(messages::kLoginRefused));
    if (lower.find("no log entries") != std::string::npos || lower.find("no records") != std::string::npos)
        return std::nullopt;
    throw Error(tr(messages::kNotUnderstoodNothingChanged));
}

std::string eqsl_resolve_file_link(std::string_view page_address, std::string_view link, std::string_view base) {
    const UrlHandle url = parsed(page_address);
    if (!url) throw eqsl_connect_error();
    const std::string cleaned = cleaned_link(link);
    // Setting a URL on a handle that already holds one resolves it against the old: with the page
    // at /a/b.cfm, "../c/d.adi" gives /c/d.adi. An absolute link replaces the host as well, so the
    // checks below read the resolved handle.
    if (curl_url_set(url.get(), CURLUPART_URL, cleaned.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        throw eqsl_connect_error();

    const UrlHandle own = parsed(base);
    // A base that does not parse leaves this empty, and host_ok then refuses every link.
    const std::string own_host = own ? text::ascii_lower(part_of(own.get(), CURLUPART_HOST).value_or("")) : "";
    const std::optional<std::string> own_port = own ? part_of(own.get(), CURLUPART_PORT) : std::nullopt;
    const std::size_t dot = own_host.find('.');
    const std::string parent = dot == std::string::npos ? std::string() : own_host.substr(dot + 1);

    const std::string scheme = text::ascii_lower(part_of(url.get(), CURLUPART_SCHEME).value_or(""));
    const std::string host = text::ascii_lower(part_of(url.get(), CURLUPART_HOST).value_or(""));
    const std::optional<std::string> port = part_of(url.get(), CURLUPART_PORT);
    const bool host_ok = !own_host.empty() && (host == own_host || (!parent.empty() && host == parent));
    // port holds a value by the last comparison, so a base without a port of its own cannot match
    // there.
    const bool port_ok = !port || *port == "443" || port == own_port;
    const bool no_login = !part_of(url.get(), CURLUPART_USER) && !part_of(url.get(), CURLUPART_PASSWORD);
    if (scheme != "https" || !host_ok || !port_ok || !no_login) throw Error(tr(messages::kDisallowedAddress));

    // Written as a browser writes it: host in lower case, no default port, no fragment.
    curl_url_set(url.get(), CURLUPART_HOST, host.c_str(), 0);
    // A null value removes the part from the handle.
    if (port == "443") curl_url_set(url.get(), CURLUPART_PORT, nullptr, 0);
    curl_url_set(url.get(), CURLUPART_FRAGMENT, nullptr, 0);
    const std::optional<std::string> out = part_of(url.get(), CURLUPART_URL);
    if (!out) throw eqsl_connect_error();
    return *out;
}

}  // namespace korvale::eqsl
