#pragma once
// The filter of a rule pack: which contacts a program counts, and which an
// export by recipe takes.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/json.hpp"
#include "model/channel.hpp"
#include "model/channel_json.hpp"

namespace korvale::model {

struct RuleFilter {
    bool confirmed_only = false;
    std::vector<std::string> bands;
    std::vector<std::string> modes;
    std::optional<std::string> start_utc;
    std::optional<std::string> end_utc;
    std::vector<std::uint16_t> dxcc;
    std::vector<Channel> credit;
    bool operator==(const RuleFilter&) const = default;
};

namespace rule_filter_json {
constexpr bool is_false(const bool& b) { return !b; }
}  // namespace rule_filter_json

// No member is required. confirmed_only is written only when set, dxcc and
// credit only when not empty; the times always, null when absent. The array
// form must reach both times (null for none): it is the signed form.
constexpr auto json_record(json::type_t<RuleFilter>) {
    return json::record<RuleFilter>(
        "Filter",  //
        json::defaulted("confirmed_only", &RuleFilter::confirmed_only).omit_if(rule_filter_json::is_false),
        json::defaulted("bands", &RuleFilter::bands), json::defaulted("modes", &RuleFilter::modes),
        json::optional("start_utc", &RuleFilter::start_utc), json::optional("end_utc", &RuleFilter::end_utc),
        json::defaulted("dxcc", &RuleFilter::dxcc).omit_if_empty(),
        json::defaulted("credit", &RuleFilter::credit).omit_if_empty());
}

}  // namespace korvale::model

KORVALE_JSON_EXTERN(korvale::model::RuleFilter)
