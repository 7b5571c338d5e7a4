/*
 * Carries out the two eQSL exchanges over an HTTP client: a multipart POST that uploads ADIF text,
 * and an inbox download made of two GETs. Small builders make the body and the address, the
 * blocking functions put them into requests, and one shared reader turns each answer into text or
 * an Error. The service tables at the end bind those blocking functions to a client and a base
 * address. No state passes from one call to the next.
 */
#include "eqsl/service.hpp"

#include <utility>

#include "base/encoding.hpp"
#include "base/error.hpp"
#include "base/ids.hpp"
#include "base/secret.hpp"
#include "base/text.hpp"
#include "eqsl/inbox.hpp"
#include "eqsl/messages.hpp"
#include "http/ok_body.hpp"
#include "http/services.hpp"

namespace korvale::eqsl {

namespace {

// Wipes the whole allocation of the text on every way out: it carries a password.
struct WipeOnExit {
    std::string& text;
    // The guard holds a reference, so it is declared after the string it wipes: destruction runs
    // in reverse order, and the wipe happens before the string frees its buffer. Using capacity
    // also covers bytes beyond the current length.
    ~WipeOnExit() { secure_zero(text.data(), text.capacity()); }
};

// Headers and body are left for the caller to fill. The limits apply to one request, so an inbox
// download with its two requests may take up to twice the total, 240 seconds with the defaults.
http::Request request_of(http::Method method, std::string url, const Limits& limits) {
    http::Request request;
    request.method = method;
    request.url = std::move(url);
    request.total_limit = limits.total;
    request.connect_limit = limits.connect;
    return request;
}

}  // namespace

// The body is not searched for the boundary, so it relies on the UUID's randomness not to occur
// inside a value. The result is 8 + 32 = 40 characters, within the 70 that multipart allows.
std::string eqsl_multipart_boundary() {
    std::string digits = new_uuid_v4_text();
    std::erase(digits, '-');
    return "korvale-" + digits;
}

std::string eqsl_upload_body(std::string_view boundary, std::string_view user, std::string_view password,
                             std::string_view adif) {
    std::string body;
    body.reserve(256 + user.size() + password.size() + adif.size());
    // The disposition arrives with its quotes already in place, which lets the file part add its
    // filename to the same header. The empty line after the headers is what separates them from
    // the value.
    auto part = [&](std::string_view disposition, std::string_view type, std::string_view value) {
        body.append("--").append(boundary).append("\r\n");
        body.append("Content-Disposition: form-data; name=").append(disposition).append("\r\n");
        if (!type.empty()) body.append("Content-Type: ").append(type).append("\r\n");
        body.append("\r\n").append(value).append("\r\n");
    };
    part("\"EQSL_USER\"", {}, user);
    part("\"EQSL_PSWD\"", {}, password);
    part("\"Filename\"; filename=\"korvale.adi\"", "text/plain", adif);
    // The two dashes after the boundary mark the end of the form; without them the last part is
    // left open.
    body.append("--").append(boundary).append("--\r\n");
    return body;
}

// Names and values are both encoded, so an & or = inside a password cannot split a pair. UserName
// "A B" and HamOnly "1" give UserName=A+B&HamOnly=1.
std::string eqsl_form_query(std::span<const QueryPair> pairs) {
    std::string out;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (i > 0) out += '&';
        out += www_form_encode(pairs[i].first);
        out += '=';
        out += www_form_encode(pairs[i].second);
    }
    return out;
}

std::string eqsl_inbox_address(std::string_view base, std::string_view user, std::string_view password,
                               std::string_view nickname) {
    const QueryPair pairs[] = {{"UserName", user}, {"Password", password}, {"HamOnly", "1"}, {"QTHNickname", nickname}};
    std::string address(base);
    address.append(kInboxPath).append("?");
    // The nickname must stay last in the array, since leaving it out is done by passing only the
    // first three pairs.
    address += eqsl_form_query(std::span<const QueryPair>(pairs, nickname.empty() ? 3 : 4));
    return address;
}

// The order of the checks picks the message: no answer at all, then a bad status, then the cap,
// then a body that broke off.
std::string eqsl_read_body(const http::Client& client, const http::Request& request, std::uint64_t cap) {
    const auto outcome = http::read_ok_body(client, request, cap);
    if (!outcome) throw eqsl_connect_error();
    if (!outcome->ok()) throw Error(format(messages::kAnsweredError, http::status_text(outcome->status)));
    if (outcome->too_large) throw Error(std::string(messages::kTooLarge));
    if (outcome->body_failure) throw eqsl_connect_error();
    // The cap counts bytes as received. Decoding can lengthen the text, as a replacement character
    // takes three bytes.
    return text::from_utf8_lossy(outcome->body);
}

std::string eqsl_upload_blocking(const http::Client& client, std::string_view base, std::string_view user,
                                 std::string_view password, std::string_view adif, const Limits& limits) {
    // The same boundary has to appear in the header and in the body, or the server cannot find the
    // parts.
    const std::string boundary = eqsl_multipart_boundary();
    http::Request request = request_of(http::Method::post, std::string(base) + std::string(kUploadPath), limits);
    request.headers = {{"Content-Type", "multipart/form-data; boundary=" + boundary}};
    request.body = eqsl_upload_body(boundary, user, password, adif);
    WipeOnExit wipe{request.body};
    return eqsl_read_body(client, request, kUploadReplyCap);
}

std::string eqsl_inbox_blocking(const http::Client& client, std::string_view base, std::string_view user,
                                std::string_view password, std::string_view nickname, const Limits& limits) {
    http::Request page = request_of(http::Method::get, eqsl_inbox_address(base, user, password, nickname), limits);
    // Wiped on return rather than right after the first read, because the address is still needed
    // to resolve the file link.
    WipeOnExit wipe{page.url};
    const std::string text = eqsl_read_body(client, page, kInboxPageCap);
    const std::optional<std::string> link = eqsl_parse_inbox_page(text);
    // A page without a file link gives empty text, which eqsl_receive takes as an inbox with no
    // cards.
    if (!link) return {};
    const http::Request file = request_of(http::Method::get, eqsl_resolve_file_link(page.url, *link, base), limits);
    return eqsl_read_body(client, file, kInboxFileCap);
}

EqslService eqsl_service(http::Client client, std::string base, Limits limits) {
    // Each operation captures its own copies of the base and limits, so the table does not depend
    // on the caller's arguments staying alive.
    return EqslService{
        .eqsl_upload_request =
            [client, base, limits](std::string_view user, std::string_view password, std::string_view adif) {
                return eqsl_upload_blocking(client, base, user, password, adif, limits);
            },
        .eqsl_inbox_request =
            [client, base, limits](std::string_view user, std::string_view password, std::string_view nickname) {
                return eqsl_inbox_blocking(client, base, user, password, nickname, limits);
            },
    };
}

const EqslService& production_eqsl_service() {
    // Built once, on first use. The lambdas capture nothing and ask for the client and base
    // address on every call, so a changed base takes effect with the next exchange.
    static const EqslService service{
        .eqsl_upload_request =
            [](std::string_view user, std::string_view password, std::string_view adif) {
                return eqsl_upload_blocking(http::curl_client(), http::service_base(http::Service::eqsl), user,
                                            password, adif);
            },
        .eqsl_inbox_request =
            [](std::string_view user, std::string_view password, std::string_view nickname) {
                return eqsl_inbox_blocking(http::curl_client(), http::service_base(http::Service::eqsl), user, password,
                                           nickname);
            },
    };
    return service;
}

}  // namespace korvale::eqsl
