#pragma once
// The rule engine: which contacts of a list count for one rule pack, why
// the others do not, what they score and whether the requirements are met.
// A pure function of the pack, the views and the confirmation predicate.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/ids.hpp"
#include "json/json.hpp"
#include "model/qso.hpp"
#include "model/view.hpp"
#include "programs/exclusions.hpp"
#include "programs/rule_inputs.hpp"
#include "rules/rule_pack.hpp"

namespace korvale::programs {

struct Evaluation {
    std::string pack_digest;
    std::string input_digest;
    std::string engine;
    std::string publisher;
    std::string trust;
    std::uint64_t units = 0;
    std::uint64_t multiplier = 0;
    std::uint64_t score = 0;
    bool achieved = false;
    std::uint64_t missing_score = 0;
    std::vector<std::string> missing_calls;
    std::vector<Uuid> included;
    Exclusions excluded;
    bool complete = true;
    bool operator==(const Evaluation&) const = default;
};

// Unknown keys are skipped on reading.
constexpr auto json_record(json::type_t<Evaluation>) {
    return json::record<Evaluation>(
               "Evaluation", json::field("pack_digest", &Evaluation::pack_digest),
               json::field("input_digest", &Evaluation::input_digest), json::field("engine", &Evaluation::engine),
               json::field("publisher", &Evaluation::publisher), json::field("trust", &Evaluation::trust),
               json::field("units", &Evaluation::units).expect("usize"),
               json::field("multiplier", &Evaluation::multiplier).expect("usize"),
               json::field("score", &Evaluation::score), json::field("achieved", &Evaluation::achieved),
               json::field("missing_score", &Evaluation::missing_score),
               json::field("missing_calls", &Evaluation::missing_calls), json::field("included", &Evaluation::included),
               json::field("excluded", &Evaluation::excluded), json::field("complete", &Evaluation::complete))
        .skipping_unknown();
}

inline constexpr std::string_view kTrust = "local unsigned template; not official credit";

// The exclusion reasons, fixed English texts.
namespace reasons {
inline constexpr std::string_view conflict = "unresolved conflict";
inline constexpr std::string_view deleted = "deleted";
inline constexpr std::string_view unconfirmed = "no recorded confirmation";
inline constexpr std::string_view outside_dxcc = "outside DXCC filter";
inline constexpr std::string_view outside_window = "outside time/band/mode filter";
inline constexpr std::string_view no_dxcc = "missing or invalid DXCC";
inline constexpr std::string_view no_field = "missing or invalid field value";
inline constexpr std::string_view no_wpx = "no WPX prefix in callsign";
inline constexpr std::string_view no_reference = "missing reference for scoring";
inline constexpr std::string_view duplicate = "duplicate scoring key";
}  // namespace reasons

// Answers whether the view's current contact counts as confirmed.
using ConfirmedPredicate = std::function<bool(const model::QsoView&, const model::Qso&)>;

// Why the contact lies outside the pack's filter; none when inside. Throws
// when a time does not read.
std::optional<std::string_view> rule_filter_reason(const RulePack& pack, const model::Qso& qso, bool confirmed);

// "darered-evaluator/1" to "/3": the lowest generation covering the pack.
std::string_view engine_identifier(const RulePack& pack);

// SHA-256 of the canonical JSON of the views, sorted by id.
std::string qso_views_digest(std::span<const model::QsoView> views);

Evaluation evaluate_program_contacts(const RulePack& pack, std::span<const model::QsoView> views,
                                     const ConfirmedPredicate& confirmed);

}  // namespace korvale::programs
