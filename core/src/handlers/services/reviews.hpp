#pragma once
// The stored review reports: the last answer of each confirmation service
// (meta "review:" + service) and the number of decisions it still waits for.
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/time.hpp"
#include "json/json.hpp"
#include "requests/services.hpp"
#include "session/session.hpp"
#include "store/sqlite.hpp"

namespace korvale::handlers {

inline constexpr std::string_view kReviewServices[] = {"lotw", "eqsl", "qrz"};

struct ReviewSummary {
    std::int64_t at = 0;  // the stored at when it is an integer, else 0
    std::uint64_t count = 0;
    json::Value answer;  // null when the report has none
};

// When a service's report was kept and the decisions it waits for.
struct ReviewBrief {
    std::int64_t at = 0;
    std::uint64_t count = 0;
};

// The services with a stored report.
struct ReviewBriefs {
    std::optional<ReviewBrief> eqsl;
    std::optional<ReviewBrief> lotw;
    std::optional<ReviewBrief> qrz;
};

// The open decisions of a service's answer: for qrz not_in_log_count (when
// a non-negative integer) plus the lengths of near, close, ambiguous_list,
// same_day, missing_closest and unreadable_list; for lotw unpaired, loose,
// unreadable, ambiguous; for eqsl unpaired, loose, rejected, ambiguous; 0
// for any other name. A member that is absent or no array counts 0.
std::uint64_t review_decision_count(std::string_view service, const json::Value& answer);

// Keeps the answer as the service's report, {"at": now in whole seconds,
// "answer": value}, in place of any earlier one. Every transfer keeps its
// answer through this one writer, exactly as the front end received it.
void store_review_report(store::Connection& connection, std::string_view service, const json::Value& answer,
                         const Clock& clock = system_clock());

// None when no report is stored; a row that does not read fails.
std::optional<ReviewSummary> read_review_summary(store::Connection& connection, std::string_view service);

// The decisions every stored report still waits for, as the log's counts
// show them; a report that does not read adds nothing.
std::uint64_t open_review_decisions(store::Connection& connection);

// The request reviews: {"eqsl"|"lotw"|"qrz": {at, count}} for the services
// with a stored report; the first report that does not read fails it.
ReviewBriefs handle_reviews(session::Session& session);
// The request review: null without a report, else {at, answer, count}.
std::optional<ReviewSummary> handle_review(session::Session& session, const requests::Review& request);

constexpr auto json_record(json::type_t<ReviewSummary>) {
    using R = ReviewSummary;
    return json::record<R>("ReviewReport", json::field("answer", &R::answer), json::field("at", &R::at),
                           json::field("count", &R::count));
}
constexpr auto json_record(json::type_t<ReviewBrief>) {
    using R = ReviewBrief;
    return json::record<R>("ReviewBrief", json::field("at", &R::at), json::field("count", &R::count));
}
constexpr auto json_record(json::type_t<ReviewBriefs>) {
    using R = ReviewBriefs;
    return json::record<R>("ReviewBriefs", json::optional("eqsl", &R::eqsl).omit_if_none(),
                           json::optional("lotw", &R::lotw).omit_if_none(),
                           json::optional("qrz", &R::qrz).omit_if_none());
}

}  // namespace korvale::handlers

KORVALE_JSON_EXTERN_VALUE(korvale::handlers::ReviewBriefs)
KORVALE_JSON_EXTERN_VALUE(korvale::handlers::ReviewSummary)
