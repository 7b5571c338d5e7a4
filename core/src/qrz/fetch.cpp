/*
 * Fetches logbook entries from QRZ page by page, moving on by log id until a page comes back short
 * or QRZ reports no more. Each reply is checked for an end marker, then for an error, then for a
 * count that agrees with the records read. Any failed check throws, so a caller gets the whole
 * result or none of it. The fetch by days only builds the option prefix and runs the same loop in
 * its strict form.
 */
#include "qrz/fetch.hpp"

#include <limits>

#include "adif/tokenizer.hpp"
#include "base/error.hpp"
#include "base/text.hpp"
#include "qrz/errors.hpp"
#include "qrz/messages.hpp"
#include "qrz/reply.hpp"

namespace korvale::qrz {

namespace {

// An optional "+", then only digits, within 64 bits.
std::optional<std::uint64_t> unsigned_decimal(std::string_view s) {
    if (s.starts_with('+')) s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tests before multiplying, so value cannot wrap: 18446744073709551615 passes, while the
        // same number ending in 6 is turned down at its last digit.
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

std::string_view field_or_empty(const QrzReply& reply, const char* name) {
    const auto it = reply.find(name);
    return it == reply.end() ? std::string_view{} : std::string_view(it->second);
}

// QRZ's way of saying there are no (more) entries.
bool end_of_data(const QrzReply& reply) {
    // A FAIL that gives a reason is a real error and is left to qrz_result_error.
    const auto result = reply.find("RESULT");
    const auto count = reply.find("COUNT");
    return result != reply.end() && result->second == "FAIL" && count != reply.end() &&
           text::trim(count->second) == "0" && text::trim(field_or_empty(reply, "REASON")).empty();
}

}  // namespace

// Keeps a pointer to the clock, which must outlive the deadline.
QrzDeadline QrzDeadline::in(std::chrono::nanoseconds span, const MonotonicClock& clock) {
    return QrzDeadline{&clock, clock.now_ns() + span.count()};
}

QrzFetchResult qrz_fetch_pages(const QrzLogbookService& service, std::string_view key, std::string_view prefix,
                               std::optional<std::string_view> status,
                               std::optional<std::string_view> default_station_callsign, std::size_t page_budget,
                               const QrzDeadline& deadline) {
    QrzFetchResult out;
    std::uint64_t after = 0;
    std::size_t pages = 0;
    // Without a default station callsign one skipped record fails the fetch; with one, skipped
    // records are reported in unreadable and still count towards the page.
    const bool strict = !default_station_callsign.has_value();
    while (true) {
        // Budget and deadline are checked before each request. Filling the last budgeted page
        // therefore throws, even if nothing would have followed it.
        if (pages >= page_budget) throw Error(tr(messages::kTooManyResults));
        if (deadline.passed()) throw Error(tr(messages::kTimedOut));
        std::string option = std::string(prefix) + "MAX:250,AFTERLOGID:" + std::to_string(after);
        if (status) option += ",STATUS:" + std::string(*status);
        const QrzReply reply = qrz_request(service, key, "FETCH", FormField{"OPTION", option});
        // Has to come before qrz_result_error, which would throw on the FAIL that ends a normal
        // fetch.
        if (end_of_data(reply)) return out;
        qrz_result_error(reply, key);
        const auto count_field = reply.find("COUNT");
        if (count_field == reply.end()) throw Error(tr(messages::kNoCount));
        const auto count = unsigned_decimal(count_field->second);
        if (!count) throw Error(tr(messages::kInvalidCount));
        if (*count == 0) return out;
        ++pages;
        const auto adif_field = reply.find("ADIF");
        if (adif_field == reply.end()) throw Error(std::string(messages::kNoAdif));
        adif::AdifRead read = adif::tokenize_adif(adif_field->second, default_station_callsign.value_or(""), strict);
        if (strict && (!read.skipped.empty() || read.contacts.empty())) throw Error(tr(messages::kNotAllRead));
        const std::uint64_t held = read.contacts.size() + (strict ? 0 : read.skipped.size());
        // COUNT may exceed one page, so the page must hold the smaller of the two: with pages of
        // 250, a COUNT of 612 calls for 250 records and a COUNT of 12 for 12.
        if (held != std::min<std::uint64_t>(*count, kPageSize)) throw Error(tr(messages::kIncompletePage));

        std::optional<std::uint64_t> highest;
        for (const auto& qso : read.contacts) {
            const auto it = qso.fields.find("APP_QRZLOG_LOGID");
            if (it == qso.fields.end()) continue;
            if (const auto id = unsigned_decimal(it->second); id && (!highest || *id > *highest)) highest = id;
        }
        for (auto& skipped : read.skipped) out.unreadable.emplace_back(skipped.call.value_or(""), skipped.reason);
        for (auto& qso : read.contacts) out.entries.push_back(std::move(qso));
        if (held < kPageSize) return out;
        // Without an id to go on from, or with one that does not move forward, the loop would ask
        // for the same page again; adding 1 to the largest 64-bit value would wrap to 0.
        if (!highest || *highest == std::numeric_limits<std::uint64_t>::max() || *highest + 1 <= after)
            throw Error(tr(messages::kNoNextPage));
        after = *highest + 1;
    }
}

std::vector<model::Qso> qrz_fetch_by_days(const QrzLogbookService& service, std::string_view key,
                                          const QrzDayRange& range, bool confirmed, const QrzDeadline& deadline) {
    std::string prefix;
    if (range.callsign) prefix = "CALL:" + *range.callsign + ",";
    // The trailing comma is needed because the page loop appends MAX directly to the prefix.
    prefix += "BETWEEN:" + range.first_day + "+" + range.last_day + ",";
    return qrz_fetch_pages(service, key, prefix, confirmed ? "CONFIRMED" : "ALL", std::nullopt, kDaysPageBudget,
                           deadline)
        .entries;
}

}  // namespace korvale::qrz
