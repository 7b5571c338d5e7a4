/*
 * Turns the operator's spot form into one POST to the POTA service and sorts the result into
 * accepted, rejected, not sent or unknown. post_pota_spot builds the body and the problem list
 * from the same form, and calls the sender only when asked to send and no problem was found. The
 * sender made by http_spot_sender runs the exchange on a worker thread and waits for it;
 * read_spot_status then turns the reply into words for the operator. A post that may have left is
 * kept apart from one that did not.
 */
#include "spotting/self_spot.hpp"

#include <system_error>
#include <thread>
#include <utility>

#include "base/messages.hpp"
#include "base/text.hpp"
#include "http/services.hpp"
#include "model/bands.hpp"

namespace korvale::spotting {

namespace {

constexpr Message kActivatorCall{"Podaj znak aktywatora.", "Enter the activator's call."};
constexpr Message kSpotterCall{"Podaj znak spotującego.", "Enter the spotter's call."};
constexpr Message kNoBand{"Częstotliwość nie leży w żadnym paśmie.", "The frequency is not in any band."};
constexpr Message kNoMode{"Wybierz emisję.", "Choose the mode."};
constexpr Message kReferenceShape{"Referencja POTA ma postać SP-0123.", "A POTA reference looks like SP-0123."};
constexpr Message kCommentTooLong{"Komentarz może mieć do {} znaków.", "The comment can have up to {} characters."};

constexpr Message kNoConnection{"Brak połączenia z POTA — spot nie został wysłany.",
                                "No connection to POTA — the spot was not sent."};
constexpr Message kBrokeAfterSending{"Nie wiadomo, czy spot dotarł: połączenie urwało się po wysłaniu.",
                                     "It is not known whether the spot arrived: the connection broke after sending."};
constexpr Message kRefused{"POTA odrzuciło spot (HTTP {}).", "POTA refused the spot (HTTP {})."};
constexpr Message kAnswered{"POTA odpowiedziało HTTP {}.", "POTA answered HTTP {}."};

// Both limits count characters, not bytes. The byte limit below comes to 4 * 4097 + 3 = 16391.
constexpr std::size_t kAnswerLimit = 4096;
constexpr std::size_t kServiceMessageLimit = 200;
// Enough bytes for kAnswerLimit characters in any encoding an answer may
// name (at most four bytes a character) and a byte order mark; the rest
// of a long answer is never kept.
constexpr std::size_t kAnswerBytes = 4 * (kAnswerLimit + 1) + 3;

constexpr std::string_view kSource = "korvale";

bool ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool ascii_digit(char c) { return c >= '0' && c <= '9'; }

// Steps over whole code points, so a letter of several bytes is never split at the cut; text
// shorter than the limit comes back whole.
std::string first_code_points(std::string_view s, std::size_t limit) {
    std::size_t pos = 0;
    for (std::size_t n = 0; n < limit && pos < s.size(); ++n) text::next_code_point(s, pos);
    return std::string(s.substr(0, pos));
}

// A port stays part of the result. Without a slash, find gives npos and substr keeps all that is
// left.
std::string_view host_of(std::string_view url) {
    if (url.starts_with("https://")) url.remove_prefix(8);
    return url.substr(0, url.find('/'));
}

// A JSON string with something in it besides white space.
bool is_visible_json_string(std::string_view text) {
    try {
        const json::Value v = json::parse_value(text);
        return v.is_string() && !text::trim(v.as_string()).empty();
    } catch (const Error&) {
        // Text that does not parse, such as an HTML error page, is simply not a message; the Error
        // must not reach the caller, which is only classifying a reply.
        return false;
    }
}

SpotReply not_sent(std::string message) { return {SpotReply::Kind::not_sent, 0, std::move(message)}; }
SpotReply unknown(std::string message) { return {SpotReply::Kind::unknown, 0, std::move(message)}; }

}  // namespace

// The initialiser is positional and follows the field order of Spot, so a field moved or added
// there must be matched here. Checking and building both start from this function, so they judge
// and send the same text.
Spot normalize_spot(const Spot& spot) {
    const auto upper = [](std::string_view s) { return text::to_upper(text::trim(s)); };
    return Spot{upper(spot.activator), upper(spot.spotter),   spot.frequency_hz,
                upper(spot.mode),      upper(spot.reference), std::string(text::trim(spot.comment))};
}

// The slash may stand anywhere, so "SP1ABC/P" passes; "ABC" fails for want of a digit and "123"
// for want of a letter. Any byte of a non-ASCII letter fails.
bool callsign_shape_ok(std::string_view text) {
    if (text.size() < 3 || text.size() > 20) return false;
    bool letter = false;
    bool digit = false;
    for (const char c : text) {
        if (ascii_letter(c))
            letter = true;
        else if (ascii_digit(c))
            digit = true;
        else if (c != '/')
            return false;
    }
    return letter && digit;
}

// Lower case fails here, so callers pass text that normalize_spot has already raised to upper
// case. For "SP-0123" the dash is at 2 and the number is "0123".
bool pota_reference_shape_ok(std::string_view text) {
    if (text == "K-TEST") return true;
    // This is the first dash; a second one would fall into the number and fail its digit check.
    const std::size_t dash = text.find('-');
    if (dash == std::string_view::npos || dash < 1 || dash > 4) return false;
    for (const char c : text.substr(0, dash))
        if (!(c >= 'A' && c <= 'Z') && !ascii_digit(c)) return false;
    const std::string_view number = text.substr(dash + 1);
    if (number.size() < 4 || number.size() > 5) return false;
    for (const char c : number)
        if (!ascii_digit(c)) return false;
    return true;
}

std::string frequency_khz_text(std::uint64_t hz) {
    const std::uint64_t rest = hz % 1000;
    std::string out = std::to_string(hz / 1000);
    // Past this return, rest / 10 lies between 1 and 99, so the loop that strips zeros always
    // meets another digit before the point. 7074500 gives ".50" and then "7074.5"; 7074050 gives
    // "7074.05"; 7074005 stops here as "7074".
    if (rest < 10) return out;
    out += fmt::format(".{:02}", rest / 10);
    while (out.ends_with('0')) out.pop_back();
    return out;
}

std::vector<std::string> check_spot_form(const Spot& spot) {
    const Spot s = normalize_spot(spot);
    std::vector<std::string> problems;
    if (!callsign_shape_ok(s.activator)) problems.push_back(tr(kActivatorCall));
    if (!callsign_shape_ok(s.spotter)) problems.push_back(tr(kSpotterCall));
    if (!model::band_for_frequency(s.frequency_hz)) problems.push_back(tr(kNoBand));
    if (s.mode.empty()) problems.push_back(tr(kNoMode));
    if (!pota_reference_shape_ok(s.reference)) problems.push_back(tr(kReferenceShape));
    // Counted in code points after trimming, so 200 accented letters pass although they take more
    // than 200 bytes.
    if (text::code_point_count(s.comment) > kCommentLimit) problems.push_back(format(kCommentTooLong, kCommentLimit));
    return problems;
}

PotaSpot build_pota_spot(const Spot& spot) {
    Spot s = normalize_spot(spot);
    // PotaSpot has its own field order, with the reference before the mode and the source before
    // the comment, so these values do not line up with those of Spot.
    return PotaSpot{std::move(s.activator), std::move(s.spotter), frequency_khz_text(s.frequency_hz),
                    std::move(s.reference), std::move(s.mode),    std::string(kSource),
                    std::move(s.comment)};
}

std::string spot_service_message(std::string_view text) {
    // The whole text is the starting value, and it stays when the answer is not JSON or is JSON of
    // another shape, such as an array.
    std::string taken(text);
    try {
        const json::Value v = json::parse_value(text);
        const auto string_member = [&](const json::Value& m) { taken = m.is_string() ? m.as_string() : taken; };
        if (v.is_string()) {
            taken = v.as_string();
        } else if (v.is_object()) {
            if (const json::Value* m = v.find("message"))
                string_member(*m);
            else if (const json::Value* e = v.find("error"))
                string_member(*e);
        }
    } catch (const Error&) {
        // not JSON: the whole text
    }
    return first_code_points(text::trim(taken), kServiceMessageLimit);
}

// Only a 2xx status counts as accepted. Every other path supplies a message, since an empty one is
// reserved for acceptance.
SpotOutcome read_spot_status(const SpotReply& reply) {
    using Status = SpotOutcome::Status;
    switch (reply.kind) {
        case SpotReply::Kind::not_sent: return {Status::not_sent, reply.text};
        case SpotReply::Kind::unknown: return {Status::unknown, reply.text};
        case SpotReply::Kind::answered: break;
    }
    const unsigned status = reply.status;
    if (status >= 200 && status <= 299) return {Status::accepted, {}};
    if (status >= 400 && status <= 499) {
        std::string message = spot_service_message(reply.text);
        // A 4xx answer with a blank body, or with an empty JSON string, would otherwise leave the
        // operator without any words.
        if (message.empty()) message = format(kRefused, status);
        return {Status::rejected, std::move(message)};
    }
    // A 500 counts as a refusal only when its body is a JSON string with visible text; with an
    // object, a web page or nothing it falls through to unknown, like other statuses outside 2xx
    // and 4xx.
    if (status == 500 && is_visible_json_string(reply.text))
        return {Status::rejected, spot_service_message(reply.text)};
    return {Status::unknown, format(kAnswered, status)};
}

std::string spot_url() { return http::service_base(http::Service::pota) + "/spot"; }

SpotAnswer post_pota_spot(const Spot& spot, bool send, const SpotSender& sender, const std::string& url) {
    const PotaSpot body = build_pota_spot(spot);
    SpotAnswer answer{json::Written<PotaSpot>(body), check_spot_form(spot), std::nullopt, std::string(host_of(url)),
                      false};
    // The posted bytes come from the same body that the answer shows. Without a post the outcome
    // stays null, which differs from a post that could not be sent.
    if (send && answer.problems.empty()) answer.outcome = read_spot_status(sender.send(url, json::to_compact(body)));
    return answer;
}

SpotReply post_spot_exchange(const http::Client& client, const std::string& url, const std::string& body,
                             const SpotLimits& limits) {
    http::Request request;
    request.method = http::Method::post;
    request.url = url;
    request.headers = {{"Content-Type", "application/json"}};
    request.body = body;
    request.total_limit = limits.total;
    request.connect_limit = limits.connect;
    // Set on the request itself, because url is a parameter and may differ from the service
    // table's address.
    request.https_only = true;

    std::string bytes;
    // Every head is let through whatever its status, since the body of a refusal holds the
    // service's explanation.
    http::Sink sink{[](const http::Head&) { return true; },
                    [&](std::string_view piece) {
                        // Only what still fits is appended, so bytes never exceeds kAnswerBytes
                        // and the subtraction cannot wrap: with 16000 bytes held, a piece of 1000
                        // adds 391.
                        bytes.append(piece.substr(0, kAnswerBytes - bytes.size()));
                        return bytes.size() < kAnswerBytes;
                    }};
    const auto outcome = client.perform(request, sink);
    if (!outcome) {
        // Just these two stages mean that no request went out. A failure at any other stage may
        // have come after the service received the spot, so it is reported as unknown.
        const bool never_sent =
            outcome.error().stage == http::Stage::refused || outcome.error().stage == http::Stage::connecting;
        return never_sent ? not_sent(tr(kNoConnection)) : unknown(tr(kBrokeAfterSending));
    }
    // An answer whose body broke off still counts, by its status alone.
    std::string text;
    if (!outcome->body_failure)
        text = first_code_points(http::decode_body(outcome->head.header("Content-Type"), bytes), kAnswerLimit);
    return SpotReply{SpotReply::Kind::answered, static_cast<std::uint16_t>(outcome->head.status), std::move(text)};
}

SpotReply spot_post_task(const http::Client& client, std::string url, std::string body, const SpotLimits& limits) {
    // The worker writes reply and failed through references without a lock. That is sound because
    // this function reads them only after join, which also keeps client and limits alive for as
    // long as the worker uses them.
    SpotReply reply;
    bool failed = false;
    std::thread worker;
    try {
        worker = std::thread([&, url = std::move(url), body = std::move(body)] {
            try {
                reply = post_spot_exchange(client, url, body, limits);
            } catch (...) {
                // An exception leaving a thread's function would end the whole program, so it
                // becomes a flag that is read after the join.
                failed = true;
            }
        });
    } catch (const std::system_error& e) {
        // Nothing was sent: the command fails with the system's words.
        throw Error(e.what());
    }
    worker.join();
    return failed ? unknown(tr(kBrokeAfterSending)) : reply;
}

SpotSender http_spot_sender(http::Client client, SpotLimits limits) {
    // The closure owns its client and limits, so the sender may outlive the arguments it was made
    // from.
    return SpotSender{[client = std::move(client), limits](const std::string& url, const std::string& body) {
        return spot_post_task(client, url, body, limits);
    }};
}

}  // namespace korvale::spotting
