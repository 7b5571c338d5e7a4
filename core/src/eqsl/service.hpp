#pragma once
// The eQSL web service as a service object: the upload of one ADIF file
// and the download of an account's inbox. Handlers never touch HTTP
// themselves; tests put a fake behind the table or point it at a local
// server. Each call stands alone: nothing is pooled, kept or retried.
#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "http/client.hpp"

namespace korvale::eqsl {

inline constexpr std::string_view kUploadPath = "/qslcard/ImportADIF.cfm";
inline constexpr std::string_view kInboxPath = "/qslcard/DownloadInBox.cfm";
inline constexpr std::string_view kUploadFileName = "korvale.adi";

// Caps on the answers; exactly the cap is taken.
inline constexpr std::uint64_t kUploadReplyCap = 2 * 1024 * 1024;
inline constexpr std::uint64_t kInboxPageCap = 2 * 1024 * 1024;
inline constexpr std::uint64_t kInboxFileCap = 64 * 1024 * 1024;

struct Limits {
    std::chrono::milliseconds total{std::chrono::seconds(120)};   // per request, body included
    std::chrono::milliseconds connect{std::chrono::seconds(15)};  // name lookup, TCP and TLS
};

// The table of operations. Both throw korvale::Error with the texts of the
// exchange ("Cannot connect to eQSL. Try again.", "eQSL answered with error
// 404 Not Found.", "eQSL answer too large") or of the inbox page.
struct EqslService {
    // (user, password, ADIF text) -> the answer page as text.
    std::function<std::string(std::string_view user, std::string_view password, std::string_view adif)>
        eqsl_upload_request;
    // (user, password, QTH nickname or empty) -> the ADIF text of the
    // account's cards; empty when eQSL holds none.
    std::function<std::string(std::string_view user, std::string_view password, std::string_view nickname)>
        eqsl_inbox_request;
};

// "korvale-" and the 32 hex digits of a fresh v4 UUID.
std::string eqsl_multipart_boundary();
// The form EQSL_USER, EQSL_PSWD and the file part "korvale.adi", each value
// byte for byte as given.
std::string eqsl_upload_body(std::string_view boundary, std::string_view user, std::string_view password,
                             std::string_view adif);

// The application/x-www-form-urlencoded form of the pairs: letters, digits
// and *-._ kept, a space as "+", every other byte %XX (upper-case hex).
using QueryPair = std::pair<std::string_view, std::string_view>;
std::string eqsl_form_query(std::span<const QueryPair> pairs);
// base + the inbox path + "?" + UserName, Password, HamOnly=1 and, when the
// nickname is not empty, QTHNickname.
std::string eqsl_inbox_address(std::string_view base, std::string_view user, std::string_view password,
                               std::string_view nickname);

// One exchange under the cap: a status outside 200-299 fails without its
// body being read, a body above the cap fails at the piece that would pass
// it, any transport failure is the connection message (the client's own
// reason is dropped, so no address reaches an error). The body is decoded
// as UTF-8 with U+FFFD for ill-formed sequences.
std::string eqsl_read_body(const http::Client& client, const http::Request& request, std::uint64_t cap);

// The blocking operations over a client and a base address
// ("https://host[:port]"); the request body, which carries the password,
// and the inbox address, which does too, are wiped before they return.
std::string eqsl_upload_blocking(const http::Client& client, std::string_view base, std::string_view user,
                                 std::string_view password, std::string_view adif, const Limits& limits = {});
std::string eqsl_inbox_blocking(const http::Client& client, std::string_view base, std::string_view user,
                                std::string_view password, std::string_view nickname, const Limits& limits = {});

EqslService eqsl_service(http::Client client, std::string base, Limits limits = {});
// The one shared production service: the real client and
// http::service_base(eqsl), read when each exchange starts.
const EqslService& production_eqsl_service();

}  // namespace korvale::eqsl
