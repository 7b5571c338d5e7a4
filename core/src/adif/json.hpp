#pragma once
// The JSON form of the records an ADIF or Cabrillo reading sets aside, as
// the import report lists them: {record, call (null when none), reason}.
#include "adif/tokenizer.hpp"
#include "json/json.hpp"

namespace korvale::adif {

constexpr auto json_record(json::type_t<SkippedRecord>) {
    return json::record<SkippedRecord>("SkippedRecord", json::field("record", &SkippedRecord::record),
                                       json::optional("call", &SkippedRecord::call),
                                       json::field("reason", &SkippedRecord::reason));
}

}  // namespace korvale::adif
