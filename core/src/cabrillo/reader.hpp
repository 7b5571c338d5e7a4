#pragma once
// Cabrillo logs read like ADIF files: every QSO: (and X-QSO:) line becomes
// an ADIF record and goes through the same record conversion.
#include <span>
#include <string>
#include <string_view>

#include "adif/record.hpp"
#include "adif/tokenizer.hpp"

namespace korvale::cabrillo {

// Whether the first non-empty line (byte-order marks skipped) begins with
// "START-OF-LOG:" in any ASCII case.
bool detect_cabrillo(std::string_view text);

// The contacts of the QSO: lines, with an issue (as a skipped record whose
// position counts QSO: lines from 1) for each line that gave none; the
// header map stands in the place of ADIF header fields. A text without any
// QSO: line throws "the Cabrillo file has no QSO: lines".
adif::AdifRead read_cabrillo(std::string_view text, std::string_view station_callsign);

enum class ExchangeSide { sent, received };
// How the exchanges of one side of a log open: as_its_shape_says takes a
// first token shaped like a report for the report; serial never takes a
// report, for logs whose exchange opens with a serial; report takes a first
// token of two or three digits, the first 1 to 5, for the report in any mode,
// for logs whose exchange opens with one. read_cabrillo tells which from the
// contest named in the header when it knows that contest, and otherwise from
// the whole log.
enum class ExchangeOpening { as_its_shape_says, serial, report };
// Adds that side's report, serial, locator and whole-exchange fields. A
// report in the length of the record's MODE is taken by its shape, one of the
// other length only when a serial comes next; under an ARRL Sweepstakes
// CONTEST_ID there is no report, and the precedence, check and section go to
// their ADIF fields.
void cabrillo_exchange_fields(std::span<const std::string_view> tokens, ExchangeSide side, adif::Record& record,
                              ExchangeOpening opening = ExchangeOpening::as_its_shape_says);

}  // namespace korvale::cabrillo
