/*
 * Works out the full report of one program over a log. The contacts are prepared once, and then
 * three runs (credited, confirmed through any channel, worked) are made over the whole list and
 * again over each band. The whole-log runs give the scores, exclusions and credited entities; the
 * band runs give the band results and the marks for the grid. Completion and grid are then set
 * against a catalog or the values listed by the pack's counted field. The evaluate_award functions
 * check store and program first and then hand over to build_award_report.
 */
#include "programs/report.hpp"

#include <algorithm>
#include <array>

#include "base/text.hpp"
#include "logbooks/view_queries.hpp"
#include "model/bands.hpp"
#include "programs/messages.hpp"
#include "programs/prepared.hpp"
#include "programs/results.hpp"
#include "rules/checks.hpp"
#include "rules/rule_pack_json.hpp"

namespace korvale::programs {

namespace {

using detail::kCounted;
using detail::kDuplicate;
using detail::PreparedList;

// Whether any variant of the view carries a contact logged under the station.
bool logged_under(const model::QsoView& view, std::string_view station) {
    // One variant under the station is enough, so a view in conflict stays in the report and marks
    // it incomplete even if its other variants were logged elsewhere. Variants without a contact
    // are passed over.
    return std::any_of(view.variants.begin(), view.variants.end(), [&](const model::Variant& v) {
        const model::Qso* q = v.change.contact();
        return q && q->station_callsign == station;
    });
}

Field entity_dimension(const RulePack& pack) {
    // The first field of unique_by is the entity that the report lists and the grid has rows for:
    // unique by dxcc and then band gives dxcc.
    if (pack.scoring && !pack.scoring->unique_by.empty()) return pack.scoring->unique_by.front();
    return Field::remote_call;
}

RulePack worked_copy(const RulePack& pack) {
    // Differs from the pack only in the filter's confirmation, which is what allows all three runs
    // to share one prepared list.
    RulePack copy = pack;
    copy.filter.confirmed_only = false;
    copy.filter.credit.clear();
    return copy;
}

// The three runs of one list of positions.
struct Runs {
    // Each vector of marks is indexed by place in the list of positions, not by contact: with
    // positions 4 and 9, mark 1 belongs to contact 9.
    Evaluation credited, any, worked;
    std::vector<std::uint8_t> credited_marks, any_marks, worked_marks;
};

Runs run_three(const RulePack& pack, const RulePack& worked, const PreparedList& list,
               std::span<const std::uint32_t> positions, bool lists) {
    // When the pack does not ask for confirmed contacts, no run asks about confirmation and all
    // three count the same contacts.
    const bool confirmed_only = pack.filter.confirmed_only;
    std::array<std::vector<std::uint8_t>, 3> marks;
    // The order of the runs is the order of the marks and of the run numbers in the lambda below.
    // Only the credited run can fill the included and excluded lists, as the other two are used
    // for their scores and marks.
    auto [credited, any, worked_run] = detail::run_prepared_each<3>(
        {detail::PreparedRun{&pack, {.confirmed_only = confirmed_only, .lists = lists}},
         detail::PreparedRun{&pack, {.confirmed_only = confirmed_only, .lists = false}},
         detail::PreparedRun{&worked, {.confirmed_only = false, .lists = false}}},
        list, positions,
        [&](std::size_t run, std::uint32_t i) {
            // Run 2 does not ask for confirmation, so its answer here is not used.
            return run == 0 ? list.contacts[i].credited : run == 1 && list.contacts[i].confirmed;
        },
        marks);
    return {std::move(credited), std::move(any),      std::move(worked_run),
            std::move(marks[0]), std::move(marks[1]), std::move(marks[2])};
}

// The program's contacts, in id order: the held views when there are any,
// else the logbook's, and only those logged under the program's station.
std::vector<const model::QsoView*> program_contacts(const Program& program, const AwardInputs& inputs) {
    // The result points into the caller's views, which must outlive the prepared list. An empty
    // held list means that views is used, and an empty station keeps every contact.
    std::vector<const model::QsoView*> sorted =
        inputs.held.empty() ? detail::sorted_views(inputs.views) : detail::sorted_views(inputs.held);
    if (!program.station_callsign.empty())
        std::erase_if(sorted, [&](const model::QsoView* v) { return !logged_under(*v, program.station_callsign); });
    return sorted;
}

// Neighbouring contacts mostly share a reason: its count is looked up again
// only when it changes. The exclusions hold each text once, so the same text
// is the same characters.
void count_exclusions(Report& report) {
    std::string_view last;
    std::uint64_t* count = nullptr;
    for (const auto& [id, reason] : report.evaluation.excluded) {
        // For the reasons A, A, B, A the map is asked three times and the counts end as A 3 and B
        // 1. The pointer is used only until the next lookup, so an entry added to the map cannot
        // leave it stale.
        if (!count || last.data() != reason.data()) {
            last = reason;
            count = &report.exclusions[std::string(reason)];
        }
        ++*count;
    }
}

// The first credited contact of each entity value, by value.
std::vector<Entity> credited_entities(const PreparedList& list, std::span<const std::uint8_t> credited_marks) {
    const std::vector<std::string>& values = list.entity_values;
    std::vector<Entity> entities;
    std::vector<std::uint8_t> has_row(values.size(), 0);
    for (std::uint32_t i = 0; i < list.contacts.size(); ++i) {
        // The marks must come from a run over all positions, where mark i belongs to contact i.
        if (credited_marks[i] != kCounted) continue;
        const auto& c = list.contacts[i];
        for (const std::uint32_t v : list.of(c.entities)) {
            // The list is in id order, so the row shows the counted contact with the lowest id,
            // which need not be the earliest in time. Later contacts with the same value, such as
            // one on another band, add no row.
            if (has_row[v]) continue;
            has_row[v] = 1;
            entities.push_back({values[v], c.qso->call, c.qso->band, c.qso->mode, c.qso->start_utc});
        }
    }
    std::sort(entities.begin(), entities.end(), [](const Entity& a, const Entity& b) { return a.dxcc < b.dxcc; });
    return entities;
}

// The positions of the current contacts, per band name.
using ByBand = std::map<std::string, std::vector<std::uint32_t>>;
ByBand contacts_by_band(const PreparedList& list) {
    std::vector<std::vector<std::uint32_t>> bands(list.band_names.size());
    // Contacts in conflict or without a current contact have no band number and are left out.
    // Going upwards keeps each band's positions ascending, as the runs require.
    for (std::uint32_t i = 0; i < list.contacts.size(); ++i)
        if (list.contacts[i].qso) bands[list.contacts[i].band].push_back(i);
    ByBand by_band;
    for (std::size_t b = 0; b < bands.size(); ++b) by_band.emplace(list.band_names[b], std::move(bands[b]));
    return by_band;
}

// Per band in ascending order: the marks of each entity value number (1
// credited, 2 confirmed, 4 worked) and its cell contacts.
struct BandMarks {
    // Both are indexed first by the band's place in the ByBand map and then by the entity value's
    // number.
    std::vector<std::vector<std::uint8_t>> marks;
    std::vector<std::vector<std::vector<Uuid>>> cells;
};

// Runs the three runs on each band, appending the result of every band with
// a contact to `results`.
BandMarks run_bands(const RulePack& pack, const RulePack& worked, const PreparedList& list, const ByBand& by_band,
                    std::vector<BandResult>& results) {
    const std::size_t value_count = list.entity_values.size();
    BandMarks out;
    for (const auto& [band, positions] : by_band) {
        // Every band starts with no keys seen, so a contact that is a duplicate in the whole log
        // can count here. The band scores therefore need not add up to the score of the log.
        const Runs runs = run_three(pack, worked, list, positions, false);
        std::uint64_t qso_count = 0;
        // Both rows are added before it is known whether the band has a result. Skipping one for
        // an empty band would shift the rows after it against the map that fill_tallies walks.
        std::vector<std::vector<Uuid>>& cells = out.cells.emplace_back(value_count);
        std::vector<std::uint8_t>& value_marks = out.marks.emplace_back(value_count, 0);
        const auto mark = [&](std::uint32_t v, std::uint8_t bit) { value_marks[v] |= bit; };
        for (std::size_t k = 0; k < positions.size(); ++k) {
            if (k + 8 < positions.size()) __builtin_prefetch(&list.contacts[positions[k + 8]]);
            const std::uint32_t i = positions[k];
            const bool in_credited = runs.credited_marks[k] == kCounted, in_any = runs.any_marks[k] == kCounted,
                       in_worked = runs.worked_marks[k] == kCounted, duplicate = runs.worked_marks[k] == kDuplicate;
            if (!in_credited && !in_any && !in_worked && !duplicate) continue;
            for (const std::uint32_t v : list.of(list.contacts[i].entities)) {
                if (in_credited) mark(v, 1);
                if (in_any) mark(v, 2);
                if (in_worked) mark(v, 4);
                // The cell lists duplicates as well, so it shows all contacts behind a worked
                // entity and not just the one that counted.
                if (in_worked || duplicate) cells[v].push_back(list.contacts[i].id);
            }
            // Stands outside the loop over values: a contact with two entity values appears in two
            // cells but counts once.
            if (in_worked || duplicate) ++qso_count;
        }
        if (qso_count == 0) continue;
        results.push_back({band, runs.credited.score, runs.any.score, runs.worked.score, qso_count});
    }
    return out;
}

// The band marks into the tallies, in the tallies' own order (value text,
// then band), each at the end; the cell contacts are taken over.
void fill_tallies(GridTallies& tallies, const std::vector<std::string>& values, const ByBand& by_band,
                  BandMarks&& bands) {
    std::vector<std::uint32_t> by_text(values.size());
    for (std::uint32_t v = 0; v < by_text.size(); ++v) by_text[v] = v;
    // The numbers are sorted by their text so that each insertion below really belongs at the end,
    // where the hint makes it cheap. The values K and DL, numbered 0 and 1, are visited as 1, 0.
    std::sort(by_text.begin(), by_text.end(), [&](std::uint32_t a, std::uint32_t b) { return values[a] < values[b]; });
    for (const std::uint32_t v : by_text) {
        std::size_t b = 0;
        for (const auto& entry : by_band) {
            const std::string& band = entry.first;
            const std::uint8_t marks = bands.marks[b][v];
            // The bits are independent: marks of 6 put the pair into confirmed and worked but not
            // into credited.
            if (marks & 1) tallies.credited.emplace_hint(tallies.credited.end(), values[v], band);
            if (marks & 2) tallies.confirmed.emplace_hint(tallies.confirmed.end(), values[v], band);
            if (marks & 4) tallies.worked.emplace_hint(tallies.worked.end(), values[v], band);
            if (std::vector<Uuid>& cell = bands.cells[b][v]; !cell.empty())
                tallies.contacts.emplace_hint(tallies.contacts.end(), Mark{values[v], band}, std::move(cell));
            // Must move on with every entry of the map, since b picks the row that run_bands added
            // for that band.
            ++b;
        }
    }
}

// The DXCC catalog, asked for once and only when wanted.
class DxccCatalog {
public:
    // Keeps a reference to the lookup, which must outlive this object.
    explicit DxccCatalog(const CatalogLookup& catalogs) : catalogs_(catalogs) {}
    const std::optional<catalog::Catalog>& get() {
        if (!found_) found_ = catalogs_("DXCC");
        return *found_;
    }

private:
    const CatalogLookup& catalogs_;
    // The outer optional tells whether the lookup was made, the inner one holds its answer. A
    // catalog that was not found is thus remembered too and not asked for again.
    std::optional<std::optional<catalog::Catalog>> found_;
};

// How far the credited entities go through the program's list: its
// reference program's catalog, the DXCC catalog, or the values its counted
// field lists.
std::optional<catalog::Completion> award_completion(const RulePack& pack, Field entity,
                                                    std::span<const model::QsoView* const> sorted,
                                                    const std::vector<Entity>& entities,
                                                    const std::optional<std::vector<std::string>>& listed_values,
                                                    const CatalogLookup& catalogs, DxccCatalog& dxcc) {
    std::vector<std::string> entity_codes;
    for (const Entity& e : entities) entity_codes.push_back(e.dxcc);
    // A reference program takes precedence over the other two cases. If its catalog is not found
    // the result is empty, without falling back to DXCC or the listed values. This case works from
    // the views themselves, the other two from the credited entities.
    if (pack.reference_program) {
        if (const auto found = catalogs(*pack.reference_program))
            return catalog::catalog_completion_for_views(
                sorted, *pack.reference_program,
                pack.role == rules::Role::activator ? model::Side::local : model::Side::remote, *found);
    } else if (entity == Field::dxcc) {
        if (const auto& found = dxcc.get()) return catalog::catalog_completion_for_codes(entity_codes, *found);
    } else if (listed_values) {
        // The listed values are dressed up as a catalog so that the same completion code serves
        // them. pack.field can be read here because the caller gets listed values only from a pack
        // with a field.
        catalog::Catalog made{
            "korvale.catalog/1", pack.id + ".values", pack.field->label, pack.id, pack.version, pack.name, {}};
        for (const std::string& v : *listed_values) made.entries.push_back({v, "", "", false});
        return catalog::catalog_completion(made, std::set<std::string>(entity_codes.begin(), entity_codes.end()));
    }
    return std::nullopt;
}

// The grid of entities by band: DXCC entities (the catalog's, less the
// retired ones never worked) or the counted field's listed values.
std::optional<Grid> award_grid(const RulePack& pack, Field entity,
                               const std::optional<std::vector<std::string>>& listed_values, GridTallies&& tallies,
                               DxccCatalog& dxcc) {
    if (entity == Field::dxcc) {
        GridAxis axis{grid_entity_label(), {}, true};
        std::set<std::string> worked_values;
        // Collected before the tallies are moved into build_grid.
        for (const auto& mark : tallies.worked) worked_values.insert(mark.first);
        if (const auto& found = dxcc.get()) {
            for (const catalog::Entry& e : found->entries)
                if (!e.retired || worked_values.contains(e.code)) axis.values.push_back(e.code);
        } else {
            axis.values.assign(worked_values.begin(), worked_values.end());
        }
        return build_grid(std::move(tallies), axis);
    }
    if (entity == Field::field && listed_values)
        return build_grid(std::move(tallies), grid_axis_for_field(*pack.field, *listed_values));
    return std::nullopt;
}

}  // namespace

Report read_report(std::string_view text) { return json::from_text<Report>(text); }

Report build_award_report(const Program& program, const AwardInputs& inputs, const Clock& clock) {
    // Signature and rules are checked before any contact is looked at, so a program that fails
    // costs no further work.
    if (program.signed_) signature_verdict(program);
    const RulePack& pack = program.rules;
    rules::validate_rule_pack(pack);
    const RulePack worked = worked_copy(pack);
    rules::validate_rule_pack(worked);
    // Stands in when the caller gives no sources; being static, it outlives the pointer passed to
    // prepare_contacts.
    static const ConfirmationSources kNoSources;
    const ConfirmationSources& sources = inputs.sources ? *inputs.sources : kNoSources;

    const std::vector<const model::QsoView*> sorted = program_contacts(program, inputs);
    const Field entity = entity_dimension(pack);
    // Both confirmation predicates and the input digest in the one pass.
    std::string input_digest;
    const PreparedList list = detail::prepare_contacts(
        pack, sorted, {.entity = entity, .sources = &sources, .input_digest = &input_digest, .bands = true});

    // Every contact in order, so that all[i] is i and the marks of the whole-log runs can be read
    // by contact index.
    std::vector<std::uint32_t> all(list.contacts.size());
    for (std::uint32_t i = 0; i < all.size(); ++i) all[i] = i;
    Runs whole = run_three(pack, worked, list, all, true);

    Report report;
    report.program = program;
    report.evaluation = std::move(whole.credited);
    // The run leaves the digests and the engine empty, so they are filled in here.
    report.evaluation.pack_digest = rules::json_value_digest(pack);
    report.evaluation.input_digest = std::move(input_digest);
    report.evaluation.engine = std::string(engine_identifier(pack));
    report.confirmed_score = whole.any.score;
    report.worked_score = whole.worked.score;
    report.target = pack.requirements->minimum_score;
    count_exclusions(report);
    report.entities = credited_entities(list, whole.credited_marks);

    const ByBand by_band = contacts_by_band(list);
    GridTallies tallies;
    tallies.filter_bands = pack.filter.bands;
    // run_bands also appends to report.bands, which the steps below depend on.
    fill_tallies(tallies, list.entity_values, by_band, run_bands(pack, worked, list, by_band, report.bands));
    // The results arrive in the text order of the band names and are put into band order here. The
    // loop below takes that order over into the tallies, so it has to come after the sort.
    std::stable_sort(report.bands.begin(), report.bands.end(), [](const BandResult& a, const BandResult& b) {
        return model::band_position_less(a.band, b.band);
    });
    for (const BandResult& b : report.bands) tallies.result_bands.push_back(b.band);

    if (pack.presentation) report.warnings = pack.presentation->notes;

    const auto listed_values = pack.field ? rules::counted_field_value_set(*pack.field) : std::nullopt;
    // Shared by completion and grid, so that both use the answer of one lookup.
    DxccCatalog dxcc(inputs.catalogs);
    report.completion = award_completion(pack, entity, sorted, report.entities, listed_values, inputs.catalogs, dxcc);
    // Takes the tallies over, so nothing may read them after this.
    report.grid = award_grid(pack, entity, listed_values, std::move(tallies), dxcc);

    report.calculated_at = format_rfc3339_seconds_z(clock.now());
    report.log_digest = inputs.log_digest;
    return report;
}

namespace {

// What the store must be, and the program, before anything is read.
void check_evaluable(store::Store& store, const Program& program) {
    // build_award_report checks signature and rules again, but doing it here stops a bad program
    // before the log and its confirmations are read from the store.
    if (!store::has_context(store.connection)) throw Error("device has not joined a collection");
    if (program.signed_) signature_verdict(program);
    rules::validate_rule_pack(program.rules);
}

}  // namespace

Report evaluate_award(store::Store& store, const Program& program, const CatalogLookup& catalogs, const Clock& clock) {
    check_evaluable(store, program);
    const CreditInput credit = credit_input_digest(store);
    const std::vector<model::QsoView> views = logbooks::current_qso_views(store);
    // The inputs refer to credit and views rather than own the sources, so both locals must live
    // until the report is built.
    return build_award_report(program, {views, &credit.sources, credit.digest, catalogs}, clock);
}

Report evaluate_award(store::Store& store, const Program& program, const AwardInputs& inputs, const Clock& clock) {
    check_evaluable(store, program);
    return build_award_report(program, inputs, clock);
}

}  // namespace korvale::programs

KORVALE_JSON_INSTANTIATE_VALUE(korvale::programs::Report)
