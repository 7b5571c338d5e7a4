#pragma once
// Reading ADIF text (the tagged ADI form) into a header and contacts. Every
// ADIF text that enters the system comes through here: imported files,
// WSJT-X datagrams, the eQSL inbox, the LoTW report, the QRZ logbook.
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "adif/record.hpp"
#include "model/qso.hpp"

namespace korvale::adif {

// A record that gave no contact. The member names are the JSON keys of the
// import report.
struct SkippedRecord {
    std::size_t record = 0;           // position from 1 over all records, empty ones included
    std::optional<std::string> call;  // the CALL value as written
    std::string reason;
    bool operator==(const SkippedRecord&) const = default;
};

// A value whose declared length ended before the next field, so the text
// between the value and that field was passed over: "<CALL:4>N0CALL <..."
// gives CALL "N0CA". The reading goes on, but the report can say so.
struct CutValue {
    std::size_t record = 0;  // as SkippedRecord::record; 0 for a field of the header
    std::string field;
    std::string skipped;  // the text passed over, as far as the next "<"
    bool operator==(const CutValue&) const = default;
};

// A field that the reading mended instead of refusing its record.
struct FieldNote {
    std::size_t record = 0;  // as SkippedRecord::record
    std::string field;
    bool operator==(const FieldNote&) const = default;
};

// How many fields one kind of mend touched, with the first few of them, so
// that nothing is changed or dropped without the operator hearing of it.
struct FieldNotes {
    static constexpr std::size_t kExamples = 5;
    std::uint64_t count = 0;
    std::vector<FieldNote> examples;
    void add(std::size_t record, std::string field);
    bool operator==(const FieldNotes&) const = default;
};

struct AdifRead {
    std::vector<model::Qso> contacts;    // in record order
    std::vector<SkippedRecord> skipped;  // in record order
    Record header;
    // Per contact: whether its TIME_ON had exactly four bytes (HHMM).
    std::vector<bool> four_digit_times;
    std::vector<CutValue> cut_values;
    // What the contacts were read with (RecordNotes, counted over them).
    std::uint64_t ends_dated = 0;
    FieldNotes trimmed;
    FieldNotes left_out;
};

// One field of a record as read: the name trimmed and in upper case, the
// value exactly as written. Views into the text, or into the reader's own
// room for a name written otherwise, valid until on_record returns.
struct Field {
    std::string_view name;
    std::string_view value;
};

// What the reading leaves besides the records: how many there were (empty
// ones included), the header's fields, the values cut short.
struct AdifFields {
    std::size_t records = 0;
    Record header;
    std::vector<CutValue> cut_values;
};

// Record number (as SkippedRecord::record) and the record's fields in file
// order, fields with empty values left out, a name that repeats as often
// as it was written.
using FieldsFn = std::function<void(std::size_t, std::span<const Field>)>;

// The tokenizing alone: each record's fields handed to on_record as soon as
// the record ends. Errors as tokenize_adif's.
AdifFields read_adif_fields(std::string_view text, const FieldsFn& on_record);

// The records of the text, each converted with adif_record_to_qso and the
// default station callsign; with require_station_callsign a record without
// a non-blank STATION_CALLSIGN is skipped as "missing explicit
// STATION_CALLSIGN". Lengths may count bytes, UTF-16 units or characters:
// a value ends by the first of these counts after which the text ends or a
// field begins (a tag the reading would take, not just any "<"). Text
// whose tags cannot be read throws korvale::Error with a fixed English
// text (the table TokenizerErrors of core/tests/adif/tokenizer_test.cpp);
// a record that cannot become a contact never does.
AdifRead tokenize_adif(std::string_view text, std::string_view station_callsign, bool require_station_callsign);

// As tokenize_adif, each contact handed to on_contact, in record order,
// with whether its TIME_ON had exactly four bytes, instead of kept: the
// result's contacts and four_digit_times stay empty. A large file is then
// never held whole as contacts.
using ContactFn = std::function<void(model::Qso&&, bool four_digit_time)>;
AdifRead tokenize_adif_each(std::string_view text, std::string_view station_callsign, bool require_station_callsign,
                            const ContactFn& on_contact);

// The import's reading: no explicit station callsign required.
AdifRead parse_adif_text(std::string_view text, std::string_view station_callsign);

}  // namespace korvale::adif
