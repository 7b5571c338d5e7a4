#pragma once
// JSON form of the typed log entry: the log_entry request, stored field-mode
// drafts, and the digest that tells a resubmission from a new one.
#include <optional>
#include <string>

#include "json/json.hpp"
#include "model/entry.hpp"
#include "model/operating_json.hpp"
#include "model/qso_json.hpp"

namespace korvale::model {

constexpr auto json_record(json::type_t<Entry>) {
    // Nothing is required and nothing is left out when written.
    return json::record<Entry>(
        "Entry",  //
        json::defaulted("call", &Entry::call), json::defaulted("rst_sent", &Entry::rst_sent),
        json::defaulted("rst_rcvd", &Entry::rst_rcvd), json::defaulted("their_reference", &Entry::their_reference),
        json::defaulted("remote_references", &Entry::remote_references),
        json::defaulted("exchange_received", &Entry::exchange_received), json::defaulted("mode", &Entry::mode),
        json::defaulted("start_utc", &Entry::start_utc), json::defaulted("comment", &Entry::comment),
        json::defaulted("gridsquare", &Entry::gridsquare), json::defaulted("name", &Entry::name),
        json::defaulted("qth", &Entry::qth), json::defaulted("fields", &Entry::fields));
}

// The duplicate-submission digest: lower-case hex SHA-256 of the canonical
// text of [entry, expected operating context or null].
std::string log_entry_digest(const Entry& entry, const std::optional<Operating>& expected_operating);

}  // namespace korvale::model
