/*
 * Describes the survey and the fill's reply to the JSON layer, pairing each key with a struct
 * member.
 */
#pragma once
// JSON forms of the callsign survey and of the fill's reply.
#include "cty/survey.hpp"
#include "json/json.hpp"

namespace korvale::cty {

// The corrections are not part of this record: SurveyResult holds them beside the survey, so they
// do not travel in this form.
constexpr auto json_record(json::type_t<CallsignSurvey>) {
    return json::record<CallsignSurvey>(
        "CallsignSurvey",  //
        json::field("version", &CallsignSurvey::version),
        json::field("without_entity", &CallsignSurvey::without_entity),
        json::field("completed", &CallsignSurvey::completed), json::field("entities", &CallsignSurvey::entities),
        json::field("unplaced", &CallsignSurvey::unplaced), json::field("fields", &CallsignSurvey::fields));
}

constexpr auto json_record(json::type_t<FillReply>) {
    return json::record<FillReply>("FillReply", json::field("corrected", &FillReply::corrected));
}

}  // namespace korvale::cty
