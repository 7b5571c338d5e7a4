#pragma once
// The award report of a program: the credited evaluation, the scores
// counted two further ways, the exclusions per reason, the credited entity
// rows, one result per band, and the completion and grid where the program
// has them.
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/time.hpp"
#include "catalog/completion.hpp"
#include "json/json.hpp"
#include "model/view.hpp"
#include "programs/catalog_lookup.hpp"
#include "programs/engine.hpp"
#include "programs/grid.hpp"
#include "programs/program.hpp"
#include "programs/rule_inputs.hpp"
#include "store/store.hpp"

namespace korvale::programs {

// One credited key with the first contact that yielded it.
struct Entity {
    std::string dxcc;  // the value of the entity dimension, whatever it is
    std::string call;
    std::string band;
    std::string mode;
    std::string date;
    bool operator==(const Entity&) const = default;
};

struct BandResult {
    std::string band;
    std::uint64_t score = 0;
    std::uint64_t confirmed_score = 0;
    std::uint64_t worked_score = 0;
    std::uint64_t qso_count = 0;
    bool operator==(const BandResult&) const = default;
};

struct Report {
    Program program;
    Evaluation evaluation;
    std::uint64_t confirmed_score = 0;
    std::uint64_t worked_score = 0;
    std::uint64_t target = 0;
    std::map<std::string, std::uint64_t> exclusions;
    std::vector<Entity> entities;
    std::vector<std::string> warnings;
    std::string calculated_at;
    std::string log_digest;
    std::vector<BandResult> bands;
    std::optional<catalog::Completion> completion;
    std::optional<Grid> grid;
    bool operator==(const Report&) const = default;
};

constexpr auto json_record(json::type_t<Entity>) {
    return json::record<Entity>("Entity", json::field("dxcc", &Entity::dxcc), json::field("call", &Entity::call),
                                json::field("band", &Entity::band), json::field("mode", &Entity::mode),
                                json::field("date", &Entity::date))
        .skipping_unknown();
}

constexpr auto json_record(json::type_t<BandResult>) {
    return json::record<BandResult>("BandResult", json::field("band", &BandResult::band),
                                    json::field("score", &BandResult::score),
                                    json::defaulted("confirmed_score", &BandResult::confirmed_score),
                                    json::field("worked_score", &BandResult::worked_score),
                                    json::field("qso_count", &BandResult::qso_count).expect("usize"))
        .skipping_unknown();
}

// completion is always written (null for none); grid is left out for none.
constexpr auto json_record(json::type_t<Report>) {
    return json::record<Report>(
               "Report", json::field("program", &Report::program), json::field("evaluation", &Report::evaluation),
               json::defaulted("confirmed_score", &Report::confirmed_score),
               json::field("worked_score", &Report::worked_score), json::field("target", &Report::target),
               json::field("exclusions", &Report::exclusions).expect("usize"),
               json::field("entities", &Report::entities), json::field("warnings", &Report::warnings),
               json::field("calculated_at", &Report::calculated_at), json::field("log_digest", &Report::log_digest),
               json::field("bands", &Report::bands), json::defaulted("completion", &Report::completion),
               json::defaulted("grid", &Report::grid).omit_if_none())
        .skipping_unknown();
}

// A stored report read whole from its text.
Report read_report(std::string_view text);

// What the report is built from, read from the store by evaluate_award or
// taken from the session's contact cache.
struct AwardInputs {
    std::span<const model::QsoView> views;  // the logbook's current views, any order
    const ConfirmationSources* sources = nullptr;
    std::string log_digest;  // the credit input digest
    CatalogLookup catalogs = no_catalog;
    // The views held elsewhere, any order, taken in place of views when
    // there are any.
    std::span<const model::QsoView* const> held = {};
};

// The report of the program over the inputs: checks the signature and the
// pack, then runs the engine over the program's contacts and per band.
// calculated_at is taken from the clock.
Report build_award_report(const Program& program, const AwardInputs& inputs, const Clock& clock = system_clock());

// The same over the logbook: membership, its views, the credit input.
Report evaluate_award(store::Store& store, const Program& program, const CatalogLookup& catalogs,
                      const Clock& clock = system_clock());

// The same over the logbook's views and credit input at hand: membership,
// then the report.
Report evaluate_award(store::Store& store, const Program& program, const AwardInputs& inputs,
                      const Clock& clock = system_clock());

}  // namespace korvale::programs

KORVALE_JSON_EXTERN_VALUE(korvale::programs::Report)
