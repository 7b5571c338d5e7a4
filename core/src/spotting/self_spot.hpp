#pragma once
// The operator's own POTA spot: the form as the page sends it, its checks,
// the body posted to the spot service, and what became of the post.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http/client.hpp"
#include "json/json.hpp"

namespace korvale::spotting {

struct Spot {
    std::string activator;
    std::string spotter;
    std::uint64_t frequency_hz = 0;  // 0 when the page has none
    std::string mode;
    std::string reference;
    std::string comment;
    bool operator==(const Spot&) const = default;
};
constexpr auto json_record(json::type_t<Spot>) {
    return json::record<Spot>("Spot", json::field("activator", &Spot::activator),
                              json::field("spotter", &Spot::spotter), json::field("frequency_hz", &Spot::frequency_hz),
                              json::field("mode", &Spot::mode), json::field("reference", &Spot::reference),
                              json::defaulted("comment", &Spot::comment))
        .skipping_unknown();
}

// The texts trimmed; activator, spotter, reference and mode also in full
// Unicode upper case. The comment keeps its letter case.
Spot normalize_spot(const Spot& spot);

// 3 to 20 bytes of ASCII letters, digits and "/", with a letter and a digit.
bool callsign_shape_ok(std::string_view text);
// "K-TEST", or 1 to 4 of A-Z 0-9, "-", then 4 or 5 digits.
bool pota_reference_shape_ok(std::string_view text);
// 7074250 gives "7074.25": tens of hertz at most, cut rather than rounded.
std::string frequency_khz_text(std::uint64_t hz);

inline constexpr std::size_t kCommentLimit = 200;

// Every problem of the normalised form, in the order the form shows its
// fields, in the current message language; empty when it may be posted.
std::vector<std::string> check_spot_form(const Spot& spot);

// What the spot service is sent; the members in this order are the posted
// bytes.
struct PotaSpot {
    std::string activator;
    std::string spotter;
    std::string frequency;  // kHz text
    std::string reference;
    std::string mode;
    std::string source;
    std::string comments;
    bool operator==(const PotaSpot&) const = default;
};
constexpr auto json_record(json::type_t<PotaSpot>) {
    return json::record<PotaSpot>(
        "PotaSpot", json::field("activator", &PotaSpot::activator), json::field("spotter", &PotaSpot::spotter),
        json::field("frequency", &PotaSpot::frequency), json::field("reference", &PotaSpot::reference),
        json::field("mode", &PotaSpot::mode), json::field("source", &PotaSpot::source),
        json::field("comments", &PotaSpot::comments));
}

// Built also from a form with problems, so the page can show it as typed.
PotaSpot build_pota_spot(const Spot& spot);

// What a post got back.
struct SpotReply {
    enum class Kind { not_sent, answered, unknown };
    Kind kind = Kind::not_sent;
    std::uint16_t status = 0;  // answered
    std::string text;          // the message, or the answer's text (at most 4096 characters)
    bool operator==(const SpotReply&) const = default;
};

// What the operator is told.
struct SpotOutcome {
    enum class Status { accepted, rejected, not_sent, unknown };
    Status status = Status::accepted;
    std::string message;  // empty when accepted, and only then
    bool operator==(const SpotOutcome&) const = default;
};
constexpr auto json_enum(json::type_t<SpotOutcome::Status>) {
    using S = SpotOutcome::Status;
    return json::enumeration<S>(
        {{S::accepted, "accepted"}, {S::rejected, "rejected"}, {S::not_sent, "not_sent"}, {S::unknown, "unknown"}});
}
constexpr auto json_record(json::type_t<SpotOutcome>) {
    return json::record<SpotOutcome>("SpotOutcome", json::field("status", &SpotOutcome::status),
                                     json::field("message", &SpotOutcome::message).omit_if_empty());
}

SpotOutcome read_spot_status(const SpotReply& reply);
// The service's own words in an answer: a JSON string, or the string
// "message" or else "error" member of an object, else the whole text;
// trimmed and cut to 200 characters.
std::string spot_service_message(std::string_view text);

// The answer of the self-spot command, written in field order (the body in
// key order).
struct SpotAnswer {
    json::Written<PotaSpot> body;
    std::vector<std::string> problems;
    std::optional<SpotOutcome> outcome;  // null unless posted
    std::string server;                  // the host the post goes to
    bool test_server = false;
};
constexpr auto json_record(json::type_t<SpotAnswer>) {
    return json::record<SpotAnswer>(
        "SpotAnswer", json::field("body", &SpotAnswer::body), json::field("problems", &SpotAnswer::problems),
        json::optional("outcome", &SpotAnswer::outcome), json::field("server", &SpotAnswer::server),
        json::field("test_server", &SpotAnswer::test_server));
}

// How a post is made; tests put their own in.
struct SpotSender {
    std::function<SpotReply(const std::string& url, const std::string& body)> send;
};

// The spot service's address, from the service table.
std::string spot_url();

// The whole self-spot command: problems and body always; with send and no
// problems, one post through the sender and its outcome. The answer's
// `server` is the host of url.
SpotAnswer post_pota_spot(const Spot& spot, bool send, const SpotSender& sender, const std::string& url = spot_url());

struct SpotLimits {
    std::chrono::milliseconds total{15000};
    std::chrono::milliseconds connect{8000};
};

// One POST on the calling thread: connection failures are not_sent, any
// failure after the connection was made is unknown, any answer is answered
// whatever its status.
SpotReply post_spot_exchange(const http::Client& client, const std::string& url, const std::string& body,
                             const SpotLimits& limits = {});

// Runs one post on a thread of its own, on copies of both texts, and waits
// for it. A thread that cannot be started throws; one that fails inside is
// unknown, since the spot may have left.
SpotReply spot_post_task(const http::Client& client, std::string url, std::string body, const SpotLimits& limits);

// The system's sender over a client (the real one unless a test gives one).
SpotSender http_spot_sender(http::Client client = http::curl_client(), SpotLimits limits = {});

}  // namespace korvale::spotting
