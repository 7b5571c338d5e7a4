#pragma once
// The QRZ Logbook API as a service object: one operation, post_form, that
// sends a form-encoded POST to <base>/api and gives the reply body as text.
// Handlers never touch HTTP themselves; tests put a fake behind the table.
#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "http/client.hpp"

namespace korvale::qrz {

inline constexpr std::chrono::seconds kExchangeLimit{25};
inline constexpr std::uint64_t kReplyLimit = 8 * 1024 * 1024;  // bytes; exactly this many is allowed

// One form field, borrowed from the caller for the duration of the call.
struct FormField {
    std::string_view name;
    std::string_view value;
};

// The table of operations. post_form throws korvale::Error with one of the
// transport messages ("Cannot connect to QRZ. Try again." and its kin).
struct QrzLogbookService {
    std::function<std::string(std::span<const FormField> fields)> post_form;
};

// One name or value of the body: A-Z a-z 0-9 - . _ ~ as they are, every
// other byte %XX (upper-case hex; a space is %20).
std::string qrz_percent_encode(std::string_view text);
// name=value pairs joined by "&", in field order, both sides encoded.
std::string qrz_form_body(std::span<const FormField> fields);

// One blocking exchange through client to base + "/api": 25 s in all (a
// test may shorten that), no redirect followed, at most 8 MiB of strict
// UTF-8. Nothing survives the call; the body (which carries the key) is
// wiped before it returns.
std::string qrz_post_blocking(const http::Client& client, const std::string& base, std::span<const FormField> fields,
                              std::chrono::milliseconds limit = kExchangeLimit);

// The service over a client and a base address (tests: a client trusting
// the test authority and the fake's origin).
QrzLogbookService qrz_logbook_service(http::Client client, std::string base,
                                      std::chrono::milliseconds limit = kExchangeLimit);
// The one shared production service: the real client and
// http::service_base(qrz_logbook), read when each exchange starts.
const QrzLogbookService& production_qrz_service();

// The host name of the QRZ logbook's web site, shown in the key message.
inline constexpr std::string_view kLogbookSite = "logbook.qrz.com";

}  // namespace korvale::qrz
