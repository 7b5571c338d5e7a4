#pragma once
// The JSON forms of what an ADIF or Cabrillo reading sets aside or mends, as
// the import report lists them: {record, call (null when none), reason};
// {count, examples: [{record, field}]}.
#include "adif/tokenizer.hpp"
#include "json/json.hpp"

namespace korvale::adif {

constexpr auto json_record(json::type_t<SkippedRecord>) {
    return json::record<SkippedRecord>("SkippedRecord", json::field("record", &SkippedRecord::record),
                                       json::optional("call", &SkippedRecord::call),
                                       json::field("reason", &SkippedRecord::reason));
}

constexpr auto json_record(json::type_t<FieldNote>) {
    return json::record<FieldNote>("FieldNote", json::field("record", &FieldNote::record),
                                   json::field("field", &FieldNote::field));
}

constexpr auto json_record(json::type_t<FieldNotes>) {
    return json::record<FieldNotes>("FieldNotes", json::field("count", &FieldNotes::count),
                                    json::field("examples", &FieldNotes::examples));
}

}  // namespace korvale::adif
