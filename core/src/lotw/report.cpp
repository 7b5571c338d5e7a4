/*
 * Fetches one account's LoTW report over HTTP and turns each kind of failure into a user-facing
 * error. Both services are thin wrappers that end in lotw_report_blocking, which builds the
 * address, makes the exchange and checks the outcome; they differ in where the client, base
 * address and limits come from.
 */
#include "lotw/report.hpp"

#include <utility>

#include "base/encoding.hpp"
#include "base/error.hpp"
#include "base/secret.hpp"
#include "base/text.hpp"
#include "http/ok_body.hpp"
#include "http/services.hpp"
#include "lotw/receive_messages.hpp"

namespace korvale::lotw {

namespace {

// The first pair follows the "?" directly and later ones get an "&", so the caller must add the
// "?" before the first call.
void append_pair(std::string& out, std::string_view name, std::string_view value) {
    if (!out.ends_with('?')) out += '&';
    out += www_form_encode(name);
    out += '=';
    out += www_form_encode(value);
}

}  // namespace

std::string lotw_report_url(std::string_view base, std::string_view login, std::string_view password,
                            std::string_view since) {
    std::string url(base);
    url += kReportPath;
    url += '?';
    append_pair(url, "login", login);
    append_pair(url, "password", password);
    append_pair(url, "qso_query", "1");
    append_pair(url, "qso_qsl", "yes");
    append_pair(url, "qso_qsldetail", "yes");
    append_pair(url, "qso_qslsince", since.empty() ? kDefaultSince : since);
    return url;
}

std::string lotw_report_blocking(const http::Client& client, std::string_view base, std::string_view login,
                                 std::string_view password, std::string_view since, const ReportLimits& limits) {
    http::Request request;
    request.method = http::Method::get;
    request.total_limit = limits.total;
    request.connect_limit = limits.connect;
    // The address carries the password: wiped on every way out, and the
    // client's own failure text (which never holds it either) is dropped.
    struct Wipe {
        // A reference, so the wipe covers the text the url holds at the end, not the empty one it
        // has here. Declared after request, the guard is destroyed first, while the string still
        // exists.
        std::string& text;
        ~Wipe() { secure_zero(text.data(), text.size()); }
    } wipe{request.url};
    request.url = lotw_report_url(base, login, password, since);

    const auto outcome = http::read_ok_body(client, request, limits.cap);
    if (!outcome) throw Error(tr(messages::kCannotConnect));
    // The status is looked at before the size and the body, so an error reply that is also too
    // large is reported by its status.
    if (!outcome->ok()) throw Error(format(messages::kAnsweredWithError, http::status_text(outcome->status)));
    if (outcome->too_large) throw Error(std::string(messages::kTooLarge));
    if (outcome->body_failure) throw Error(tr(messages::kCannotConnect));
    return text::from_utf8_lossy(outcome->body);
}

LotwReportService lotw_report_service(http::Client client, std::string base, ReportLimits limits) {
    // The callable owns its client, base and limits, so the service can outlive the arguments it
    // was made from.
    return LotwReportService{
        .lotw_report_request = [client = std::move(client), base = std::move(base),
                                limits](std::string_view login, std::string_view password, std::string_view since) {
            return lotw_report_blocking(client, base, login, password, since, limits);
        }};
}

const LotwReportService& production_lotw_report_service() {
    // Built once, on first use; the base address is looked up inside the call, not stored here.
    static const LotwReportService service{
        .lotw_report_request = [](std::string_view login, std::string_view password, std::string_view since) {
            return lotw_report_blocking(http::curl_client(), http::service_base(http::Service::lotw), login, password,
                                        since);
        }};
    return service;
}

}  // namespace korvale::lotw
