/*
 * Builds form bodies, posts them to the QRZ logbook endpoint and turns each kind of failure into
 * an Error with a message for the user. Both service factories wrap qrz_post_blocking in the
 * post_form function, one with a given client and base address and the other with the production
 * ones.
 */
#include "qrz/service.hpp"

#include <utility>

#include "base/encoding.hpp"
#include "base/error.hpp"
#include "base/secret.hpp"
#include "base/text.hpp"
#include "http/ok_body.hpp"
#include "http/services.hpp"
#include "qrz/messages.hpp"

namespace korvale::qrz {

namespace {

// Wipes the text it guards on every way out: the body carries the key.
struct WipeOnExit {
    std::string& text;
    ~WipeOnExit() { secure_zero(text.data(), text.size()); }
};

}  // namespace

std::string qrz_percent_encode(std::string_view text) { return percent_encode_form_value(text); }

// A field named ADIF with the value "a b" becomes ADIF=a%20b. Encoding both sides keeps an "&" or
// "=" inside a value from being read as a separator.
std::string qrz_form_body(std::span<const FormField> fields) {
    std::string body;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const FormField& field = fields[i];
        if (i > 0) body += '&';
        body += qrz_percent_encode(field.name);
        body += '=';
        body += qrz_percent_encode(field.value);
    }
    return body;
}

std::string qrz_post_blocking(const http::Client& client, const std::string& base, std::span<const FormField> fields,
                              std::chrono::milliseconds limit) {
    http::Request request;
    request.method = http::Method::post;
    request.url = base + "/api";
    request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    request.body = qrz_form_body(fields);
    request.total_limit = limit;
    // Declared after request, so it is destroyed first, while the body it wipes still exists. This
    // also covers the throws below.
    WipeOnExit wipe{request.body};

    auto outcome = http::read_ok_body(client, request, kReplyLimit);
    if (!outcome) throw Error(tr(messages::kCannotConnect));  // the client's reason is dropped
    // The checks run from the outside in: no exchange, bad status, too large, cut short, bad
    // encoding. The first that applies decides the message.
    if (!outcome->ok()) throw Error(format(messages::kHttpError, outcome->status));
    if (outcome->too_large) throw Error(tr(messages::kTooLarge));
    if (outcome->body_failure) throw Error(tr(messages::kIncomplete));
    std::string& buffer = outcome->body;
    if (auto bad = text::validate_utf8(buffer))
        throw Error(tr(messages::kResponseEncoding), Error(text::utf8_error_text(*bad)));
    // buffer is a reference into outcome, so a plain return would copy the text; the move avoids
    // that.
    return std::move(buffer);
}

QrzLogbookService qrz_logbook_service(http::Client client, std::string base, std::chrono::milliseconds limit) {
    // The client and base are moved into the function, so the service does not depend on the
    // caller's arguments staying alive.
    return QrzLogbookService{
        .post_form = [client = std::move(client), base = std::move(base), limit](std::span<const FormField> fields) {
            return qrz_post_blocking(client, base, fields, limit);
        }};
}

const QrzLogbookService& production_qrz_service() {
    static const QrzLogbookService service{.post_form = [](std::span<const FormField> fields) {
        return qrz_post_blocking(http::curl_client(), http::service_base(http::Service::qrz_logbook), fields);
    }};
    return service;
}

}  // namespace korvale::qrz
