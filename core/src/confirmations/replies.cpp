/*
 * Copies records and contacts into review rows, and instantiates the JSON code of the two receive
 * results once for the files that see the header's extern declarations.
 */
#include "confirmations/replies.hpp"

namespace korvale::confirmations {

namespace {

// Only an empty submode falls back to the mode; one of blanks is shown as it is. The reference
// points into qso, so callers copy it into their row.
const std::string& mode_shown(const model::Qso& qso) { return qso.submode.empty() ? qso.mode : qso.submode; }

}  // namespace

UnpairedRow unpaired_row(const model::Qso& record) {
    return {record.station_callsign, record.call, record.start_utc, record.band, mode_shown(record)};
}

CandidateRow candidate_row(const Uuid& id, const model::Qso& contact) {
    return {id, contact.call, contact.start_utc, contact.band, contact.mode};
}

EqslLooseRow eqsl_loose_row(const model::Qso& card, const model::Qso& logged) {
    return {card.call, logged.call, logged.start_utc, logged.band, mode_shown(logged)};
}

LotwLooseRow lotw_loose_row(const model::Qso& record, const model::Qso& logged) {
    return {record.call, logged.call, logged.start_utc, logged.band, mode_shown(logged)};
}

}  // namespace korvale::confirmations

KORVALE_JSON_INSTANTIATE_VALUE(korvale::confirmations::EqslReceiveResult)
KORVALE_JSON_INSTANTIATE_VALUE(korvale::confirmations::LotwReceiveResult)
