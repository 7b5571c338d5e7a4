#pragma once
// The JSON form of the log filter, as requests carry it: every member
// defaulted, so {} is the filter that sets no condition.
#include "json/json.hpp"
#include "model/log_filter.hpp"

namespace korvale::model {

constexpr auto json_record(json::type_t<LogFilter>) {
    return json::record<LogFilter>(
        "LogFilter", json::defaulted("query", &LogFilter::query), json::defaulted("only_new", &LogFilter::only_new),
        json::defaulted("unconfirmed", &LogFilter::unconfirmed), json::defaulted("confirmed", &LogFilter::confirmed),
        json::defaulted("bands", &LogFilter::bands), json::defaulted("modes", &LogFilter::modes),
        json::defaulted("activities", &LogFilter::activities), json::defaulted("grid", &LogFilter::grid),
        json::defaulted("ids", &LogFilter::ids), json::defaulted("day", &LogFilter::day));
}

}  // namespace korvale::model
