/*
 * Each confirmation service has one meta row holding its last answer and the time it was kept, and
 * the number of open decisions is worked out from that answer on every read, so no count is stored
 * that could drift from it. store_review_report writes the row; the readers all pass through
 * read_review_summary, which unwraps it and calls review_decision_count. The two request handlers
 * open the store themselves, while the other functions work on a connection the caller already
 * holds.
 */
#include "handlers/services/reviews.hpp"

#include <initializer_list>
#include <iterator>
#include <map>
#include <string>

#include "base/error.hpp"
#include "json/json.hpp"
#include "store/meta_keys.hpp"
#include "store/rows.hpp"

namespace korvale::handlers {

namespace {

// An answer that is no object, such as the null left by a row without one, makes the sum 0 instead
// of failing.
std::uint64_t array_lengths(const json::Value& answer, std::initializer_list<std::string_view> members) {
    std::uint64_t sum = 0;
    for (std::string_view name : members)
        if (const json::Value* v = answer.is_object() ? answer.find(name) : nullptr; v && v->is_array())
            sum += v->size();
    return sum;
}

}  // namespace

std::uint64_t review_decision_count(std::string_view service, const json::Value& answer) {
    // not_in_log_count is itself a number of contacts, so it is added as it stands: a count of 40
    // with two near rows and one close row gives 43.
    if (service == "qrz") {
        std::uint64_t not_in_log = 0;
        if (const json::Value* v = answer.is_object() ? answer.find("not_in_log_count") : nullptr;
            v && v->kind() == json::Value::Kind::unsigned_integer)
            not_in_log = v->as_u64();
        return not_in_log + array_lengths(answer, {"near", "close", "ambiguous_list", "same_day", "missing_closest",
                                                   "unreadable_list"});
    }
    if (service == "lotw") return array_lengths(answer, {"unpaired", "loose", "unreadable", "ambiguous"});
    if (service == "eqsl") return array_lengths(answer, {"unpaired", "loose", "rejected", "ambiguous"});
    return 0;
}

void store_review_report(store::Connection& connection, std::string_view service, const json::Value& answer,
                         const Clock& clock) {
    json::Value stored = json::Value::object();
    stored.push_back("at", json::Value(static_cast<long long>(clock.now().seconds)));
    stored.push_back("answer", answer);
    store::put_meta(connection, store::meta_key::family(store::meta_key::review_prefix, service), stored);
}

std::optional<ReviewSummary> read_review_summary(store::Connection& connection, std::string_view service) {
    auto stored =
        store::load_meta<json::Value>(connection, store::meta_key::family(store::meta_key::review_prefix, service));
    // Only a missing row ends here; a row that does not read has already thrown in load_meta.
    if (!stored) return std::nullopt;
    ReviewSummary summary;
    if (const json::Value* at = stored->is_object() ? stored->find("at") : nullptr; at && at->is_integer()) {
        // an unsigned value above the signed range is no integer here
        if (at->kind() == json::Value::Kind::signed_integer || at->as_u64() <= INT64_MAX) summary.at = at->as_i64();
    }
    // Must come before the count, which is taken from summary.answer; without an answer that stays
    // null and counts 0.
    if (const json::Value* answer = stored->is_object() ? stored->find("answer") : nullptr) summary.answer = *answer;
    summary.count = review_decision_count(service, summary.answer);
    return summary;
}

std::uint64_t open_review_decisions(store::Connection& connection) {
    std::uint64_t open = 0;
    for (std::string_view service : kReviewServices) {
        // The try stands inside the loop so that one bad row does not hide the decisions of the
        // services after it.
        try {
            if (auto summary = read_review_summary(connection, service)) open += summary->count;
        } catch (const Error&) {
            // an unreadable report adds nothing
        }
    }
    return open;
}

ReviewBriefs handle_reviews(session::Session& session) {
    store::Store store = session::open_joined_store(session);
    // read in the services' order: the first error wins
    ReviewBriefs out;
    // Leaves the answer out of the reply; handle_review is the request that returns it.
    const auto brief = [&](std::string_view service) -> std::optional<ReviewBrief> {
        std::optional<ReviewSummary> summary = read_review_summary(store.connection, service);
        if (!summary) return std::nullopt;
        return ReviewBrief{summary->at, summary->count};
    };
    // Guards the number of services only. The indexes below also rely on the order lotw, eqsl,
    // qrz, and a reordered array would still compile but file reports under the wrong service.
    static_assert(std::size(kReviewServices) == 3);
    out.lotw = brief(kReviewServices[0]);
    out.eqsl = brief(kReviewServices[1]);
    out.qrz = brief(kReviewServices[2]);
    return out;
}

std::optional<ReviewSummary> handle_review(session::Session& session, const requests::Review& request) {
    store::Store store = session::open_joined_store(session);
    return read_review_summary(store.connection, request.service);
}

}  // namespace korvale::handlers

KORVALE_JSON_INSTANTIATE_VALUE(korvale::handlers::ReviewBriefs)
KORVALE_JSON_INSTANTIATE_VALUE(korvale::handlers::ReviewSummary)
