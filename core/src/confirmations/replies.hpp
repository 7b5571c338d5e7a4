#pragma once
// What the eQSL and LoTW requests answer: upload and receive results with
// their review rows (the LoTW sending view and upload rows are lotw's own).
// Answers reach the front end through json::to_value (members of every
// object in name order); every member is written, empty lists as [].
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/ids.hpp"
#include "json/json.hpp"
#include "model/qso.hpp"

namespace korvale::confirmations {

// The review lists keep this many candidates of one record.
inline constexpr std::size_t kCandidateCap = 10;

// An eQSL account as the front end sees it.
struct EqslAccountView {
    std::string user;
    std::string nickname;  // possibly empty
    bool operator==(const EqslAccountView&) const = default;
};
// A contact eQSL refused: the first refusal line of eQSL's reply to that
// contact alone, as eQSL wrote it.
struct RejectedRow {
    Uuid id;
    std::string call, reason;
    bool operator==(const RejectedRow&) const = default;
};

// A downloaded record without any candidate contact, as the record gives it.
struct UnpairedRow {
    std::string station;  // for an eQSL card, the user name of the receiving account
    std::string call, start_utc, band;
    std::string mode;  // the submode when not empty, else the mode
    bool operator==(const UnpairedRow&) const = default;
};

// A record paired through the relaxed key: its callsign beside the logged
// contact's callsign, start, band and submode-or-mode.
struct EqslLooseRow {
    std::string card_call, logged_call, start_utc, band, mode;
    bool operator==(const EqslLooseRow&) const = default;
};
struct LotwLooseRow {
    std::string lotw_call, logged_call, start_utc, band, mode;
    bool operator==(const LotwLooseRow&) const = default;
};

// A candidate contact of an ambiguous record; mode is the contact's mode
// field, never its submode.
struct CandidateRow {
    Uuid id;
    std::string call, start_utc, band, mode;
    bool operator==(const CandidateRow&) const = default;
};

// A record left with several candidates: the record's own values, untrimmed,
// at most kCandidateCap candidates and the number of tied candidates.
struct AmbiguousRow {
    std::string station, call, start_utc, band, mode;
    std::vector<CandidateRow> candidates;
    std::uint64_t candidates_total = 0;
    bool operator==(const AmbiguousRow&) const = default;
};

struct EqslUploadResult {
    std::uint64_t added = 0;
    std::uint64_t duplicates = 0;
    std::vector<RejectedRow> rejected;
    std::uint64_t other_station = 0;  // waiting contacts whose station has no eQSL account
    bool operator==(const EqslUploadResult&) const = default;
};

struct EqslReceiveResult {
    std::uint64_t cards = 0;
    std::uint64_t confirmed = 0;  // contacts newly confirmed, each once
    std::uint64_t already = 0;
    std::vector<UnpairedRow> unpaired;
    std::vector<EqslLooseRow> loose;
    std::vector<AmbiguousRow> ambiguous;
    bool operator==(const EqslReceiveResult&) const = default;
};

struct LotwReceiveResult {
    std::uint64_t confirmations = 0;
    std::uint64_t confirmed = 0;
    std::uint64_t already = 0;
    std::vector<std::string> unreadable;
    std::vector<UnpairedRow> unpaired;
    std::vector<LotwLooseRow> loose;
    std::vector<AmbiguousRow> ambiguous;
    bool operator==(const LotwReceiveResult&) const = default;
};

// ------------------------------------------------------------ row builders

// The unpaired row of a downloaded record (its station callsign as station).
UnpairedRow unpaired_row(const model::Qso& record);
// The candidate row of a contact.
CandidateRow candidate_row(const Uuid& id, const model::Qso& contact);
// The loose rows of a record paired through the relaxed key with a contact.
EqslLooseRow eqsl_loose_row(const model::Qso& card, const model::Qso& logged);
LotwLooseRow lotw_loose_row(const model::Qso& record, const model::Qso& logged);

// ------------------------------------------------------------- JSON forms

constexpr auto json_record(json::type_t<EqslAccountView>) {
    using R = EqslAccountView;
    return json::record<R>("AccountView", json::field("user", &R::user), json::field("nickname", &R::nickname));
}
constexpr auto json_record(json::type_t<RejectedRow>) {
    using R = RejectedRow;
    return json::record<R>("RejectedRow", json::field("id", &R::id), json::field("call", &R::call),
                           json::field("reason", &R::reason));
}
constexpr auto json_record(json::type_t<UnpairedRow>) {
    using R = UnpairedRow;
    return json::record<R>("UnpairedRow", json::field("station", &R::station), json::field("call", &R::call),
                           json::field("start_utc", &R::start_utc), json::field("band", &R::band),
                           json::field("mode", &R::mode));
}
constexpr auto json_record(json::type_t<EqslLooseRow>) {
    using R = EqslLooseRow;
    return json::record<R>("EqslLooseRow", json::field("card_call", &R::card_call),
                           json::field("logged_call", &R::logged_call), json::field("start_utc", &R::start_utc),
                           json::field("band", &R::band), json::field("mode", &R::mode));
}
constexpr auto json_record(json::type_t<LotwLooseRow>) {
    using R = LotwLooseRow;
    return json::record<R>("LotwLooseRow", json::field("lotw_call", &R::lotw_call),
                           json::field("logged_call", &R::logged_call), json::field("start_utc", &R::start_utc),
                           json::field("band", &R::band), json::field("mode", &R::mode));
}
constexpr auto json_record(json::type_t<CandidateRow>) {
    using R = CandidateRow;
    return json::record<R>("CandidateRow", json::field("id", &R::id), json::field("call", &R::call),
                           json::field("start_utc", &R::start_utc), json::field("band", &R::band),
                           json::field("mode", &R::mode));
}
constexpr auto json_record(json::type_t<AmbiguousRow>) {
    using R = AmbiguousRow;
    return json::record<R>("AmbiguousRow", json::field("station", &R::station), json::field("call", &R::call),
                           json::field("start_utc", &R::start_utc), json::field("band", &R::band),
                           json::field("mode", &R::mode), json::field("candidates", &R::candidates),
                           json::field("candidates_total", &R::candidates_total));
}
constexpr auto json_record(json::type_t<EqslUploadResult>) {
    using R = EqslUploadResult;
    return json::record<R>("EqslUploadResult", json::field("added", &R::added),
                           json::field("duplicates", &R::duplicates), json::field("rejected", &R::rejected),
                           json::field("other_station", &R::other_station));
}
constexpr auto json_record(json::type_t<EqslReceiveResult>) {
    using R = EqslReceiveResult;
    return json::record<R>("EqslReceiveResult", json::field("cards", &R::cards),
                           json::field("confirmed", &R::confirmed), json::field("already", &R::already),
                           json::field("unpaired", &R::unpaired), json::field("loose", &R::loose),
                           json::field("ambiguous", &R::ambiguous));
}
constexpr auto json_record(json::type_t<LotwReceiveResult>) {
    using R = LotwReceiveResult;
    return json::record<R>("LotwReceiveResult", json::field("confirmations", &R::confirmations),
                           json::field("confirmed", &R::confirmed), json::field("already", &R::already),
                           json::field("unreadable", &R::unreadable), json::field("unpaired", &R::unpaired),
                           json::field("loose", &R::loose), json::field("ambiguous", &R::ambiguous));
}
}  // namespace korvale::confirmations

KORVALE_JSON_EXTERN_VALUE(korvale::confirmations::EqslReceiveResult)
KORVALE_JSON_EXTERN_VALUE(korvale::confirmations::LotwReceiveResult)
