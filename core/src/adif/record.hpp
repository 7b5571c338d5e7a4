#pragma once
// One ADIF record, as the tokenizer or the Cabrillo reader builds it, turned
// into a contact. The mapping is the reverse of the writer's, so a file that
// write_adif wrote reads back into the same contacts.
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "model/qso.hpp"

namespace korvale::adif {

// Field name (upper case) to value, exactly as read; one value per name.
using Record = std::map<std::string, std::string, std::less<>>;

// Whose log a record belongs to when it names neither STATION_CALLSIGN nor
// OPERATOR; the import counts skipped records by this exact text.
inline constexpr std::string_view kNoOwnerMessage =
    "the file names no STATION_CALLSIGN or OPERATOR, so say whose log it is when importing";

// What a conversion mended rather than refused, so that an import can say
// so: other programs write an end time without its date, pad callsigns with
// spaces, or add fields of their own under names ADIF does not allow.
struct RecordNotes {
    bool end_dated = false;             // TIME_OFF dated from QSO_DATE (or the day after)
    std::vector<std::string> trimmed;   // CALL, STATION_CALLSIGN, OPERATOR, OWNER_CALLSIGN
    std::vector<std::string> left_out;  // fields whose name is no ADIF name
};

// Takes the record apart into a contact that passes validate_qso, or the
// first reason it cannot (fixed English texts). default_station_callsign
// owns records that name no station of their own; it may be empty. Notes,
// when given, receive what was mended.
std::expected<model::Qso, Error> adif_record_to_qso(Record record, std::string_view default_station_callsign,
                                                    RecordNotes* notes = nullptr);

// "20240501" and "1234" or "123456" to "2024-05-01T12:34:00Z"; the ranges
// of the parts are left to the contact check.
std::expected<std::string, Error> adif_utc_time(std::string_view date, std::string_view time);

// CR LF to LF, control characters (except TAB and LF) and C1 controls
// removed, cut to 4096 bytes on a character boundary; none when nothing
// but white space is left.
std::optional<std::string> clean_adif_text(std::string_view value);

// "SPFF-0123" gives "SPFF": a national flora-and-fauna program named by the
// code's prefix (two letters or digits, then "FF"), or none.
std::optional<std::string> wwff_national_program(std::string_view code);

// The locator as the writer shows it: trimmed, first pair upper case, the
// third, fifth... pairs lower case ("jo91AB12CD" gives "JO91ab12cd").
std::string grid_form(std::string_view locator);

}  // namespace korvale::adif
