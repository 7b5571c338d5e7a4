// The reports of the rules fixture packs over a generated log of 5,000
// contacts, against a count of their own: the distinct keys of the contacts
// that pass each pack's filter, per band, confirmed or not. A contact counts
// exactly when it brings a key no earlier contact brought, so the keys, the
// entities and the grid marks of the counted contacts are those of every
// contact that passes; only the multiplier needs the order.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <map>
#include <set>

#include "base/text.hpp"
#include "model/bands.hpp"
#include "programs/report.hpp"
#include "support/contacts.hpp"

namespace korvale::programs {
namespace {

using namespace testing;

// Each draw moves the one state on, so adding or removing a draw in generated_log changes
// everything that is drawn after it.
class Lcg {
public:
    std::uint32_t next() { return x_ = x_ * 1664525u + 1013904223u; }
    // The low bits of such a generator repeat after a few steps, so the lowest eight are dropped
    // before the remainder is taken. n must not be 0.
    std::uint32_t below(std::uint32_t n) { return (next() >> 8) % n; }
    bool chance(std::uint32_t percent) { return below(100) < percent; }

private:
    std::uint32_t x_ = 20261128;
};

// sources holds confirmation labels by view id, apart from the confirmation fields in the contact
// itself. A view without labels has no entry.
struct Log {
    std::vector<model::QsoView> views;
    ConfirmationSources sources;
};

Log generated_log() {
    Lcg r;
    Log log;
    const std::vector<std::string> prefixes = {"W1", "K2", "DL1", "SP5", "JA1", "VK2", "G4", "F5", "9A1", "2E0"};
    // 20M stands beside 20m so that the two spellings have to be treated as one band.
    const std::vector<std::string> bands = {"160m", "80m", "40m", "30m", "20m", "17m",
                                            "15m",  "12m", "10m", "6m",  "2m",  "20M"};
    // The lower-case ny and the padded MA match a listed state only after trimming and capitals.
    const std::vector<std::string> states = {"CT", "NY", "TX", "CA", "ny", "XX", " MA "};
    std::vector<std::string> calls;
    // Four hundred calls for 5,000 contacts make repeats common, which gives the duplicate rule
    // work to do. Both additions can meet in one call, as in KH6/W1AB/P.
    for (int i = 0; i < 400; ++i) {
        std::string call = prefixes[r.below(prefixes.size())] + std::string(1, char('A' + r.below(26))) +
                           std::string(1, char('A' + r.below(26)));
        if (r.chance(5)) call += "/P";
        if (r.chance(3)) call = "KH6/" + call;
        calls.push_back(call);
    }
    std::set<Uuid> ids;
    while (log.views.size() < 5000) {
        Uuid id;
        for (auto& b : id.bytes) b = static_cast<std::uint8_t>(r.next() >> 24);
        // A repeated id is drawn again before anything else is built, so the log ends with 5,000
        // different ids.
        if (!ids.insert(id).second) continue;
        char start[32];
        // One contact in ten falls on 27 to 30 November. The others are spread over the year on
        // days 1 to 28, which exist in each month.
        const bool contest = r.chance(10);
        std::snprintf(start, sizeof start, "2026-%02u-%02uT%02u:%02u:00Z", contest ? 11 : 1 + r.below(12),
                      contest ? 27 + r.below(4) : 1 + r.below(28), r.below(24), r.below(60));
        // The second chance is taken only when the first fails, so the shares are about 40 percent
        // CW, 30 percent SSB and 30 percent FT8.
        model::Qso q = qso(calls[r.below(calls.size())], bands[r.below(bands.size())],
                           r.chance(40)   ? "CW"
                           : r.chance(50) ? "SSB"
                                          : "FT8",
                           start);
        // One draw decides the kind of entity: 70 percent are numbers from 1 to 60 and 15 percent
        // one of three fixed numbers. The last three groups have 5 percent each: +0291, which
        // reads as 291, then 0, which is no entity, and no field at all.
        const std::uint32_t d = r.below(100);
        std::string entity = d < 70   ? std::to_string(1 + r.below(60))
                             : d < 85 ? std::vector<std::string>{"291", "6", "110"}[r.below(3)]
                             : d < 90 ? "+0291"
                             : d < 95 ? "0"
                                      : "";
        if (!entity.empty()) q.fields["DXCC"] = entity;
        if (r.chance(60)) q.fields["STATE"] = states[r.below(states.size())];
        // Zones 41 and 42 lie above the limit of 40, and 05 has to count as the same zone as 5.
        if (r.chance(70)) q.fields["CQZ"] = r.chance(10) ? "05" : std::to_string(1 + r.below(42));
        if (r.chance(30)) q.fields["QSL_RCVD"] = "Y";
        if (r.chance(20)) q.fields["LOTW_QSL_RCVD"] = "V";
        if (r.chance(10)) q.fields["EQSL_QSL_RCVD"] = "y";
        // A contact gets at most one reference on each side, and the remote one spells its program
        // in either case.
        if (r.chance(20))
            q.references.push_back(
                {r.chance(50) ? "POTA" : "pota", "K-" + std::to_string(1000 + r.below(80)), model::Side::remote});
        if (r.chance(10))
            q.references.push_back({"POTA", "SP-" + std::to_string(100 + r.below(5)), model::Side::local});
        model::QsoView v;
        v.id = id;
        // The contact is moved into its variant here, so whatever is read from q has to come
        // before this line.
        v.variants.push_back(model::Variant{std::string(64, 'a'), id_of(0), model::put_change(std::move(q))});
        // About 2 percent of the views are deleted, and 2 percent of the others are in conflict. A
        // conflicting view keeps its full contact in both variants, so counting it by mistake
        // could change the totals.
        if (r.chance(2)) {
            v.deleted = true;
            v.variants.front().change = model::delete_change();
        } else if (r.chance(2)) {
            v.conflict = true;
            v.variants.push_back(v.variants.front());
        }
        // Labels are drawn for deleted and conflicting views as well, and one view can have both
        // labels.
        if (r.chance(5)) log.sources[v.id].push_back("QRZ");
        if (r.chance(3)) log.sources[v.id].push_back("Plik");
        log.views.push_back(std::move(v));
    }
    return log;
}

// Spaces and case do not matter, so a lower-case y is a confirmation. A missing field is not.
bool yes(const model::Qso& q, const char* field) {
    const auto it = q.fields.find(field);
    if (it == q.fields.end()) return false;
    const std::string v = text::ascii_upper(text::trim(it->second));
    return v == "Y" || v == "V";
}

// Reads a whole number from low to high after trimming and dropping one leading plus sign. For an
// entity, +0291 gives 291, while 0 lies below the low limit of 1 and gives none.
std::optional<unsigned> number(const model::Qso& q, const char* field, unsigned low, unsigned high) {
    const auto it = q.fields.find(field);
    if (it == q.fields.end()) return std::nullopt;
    std::string_view t = text::trim(it->second);
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    unsigned n = 0;
    // from_chars stops at the first character that is not a digit and still reports success, so
    // the end has to be checked too; 5a fails there. It accepts no sign for an unsigned number,
    // which rules out a minus and a second plus.
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
    if (t.empty() || ec != std::errc{} || end != t.data() + t.size() || n < low || n > high) return std::nullopt;
    return n;
}

// The keys of one contact under the pack, worked out here by hand; the first
// part of each key is its entity value.
std::vector<ScoringKey> keys_of(const std::string& name, const model::Qso& q) {
    const auto dxcc = number(q, "DXCC", 1, 999);
    // The result is a list because each matching reference brings a key of its own. An empty list
    // means that the contact brings none, and count then leaves it out altogether.
    const auto refs = [&](model::Side side) {
        std::vector<ScoringKey> out;
        for (const auto& ref : q.references)
            if (ref.side == side && text::ascii_iequals(ref.program, "POTA")) out.push_back({ref.code});
        return out;
    };
    if (name == "dxcc_mixed")
        return dxcc ? std::vector<ScoringKey>{{std::to_string(*dxcc)}} : std::vector<ScoringKey>{};
    if (name == "dxcc_band_slots")
        return dxcc ? std::vector<ScoringKey>{{std::to_string(*dxcc), text::ascii_lower(q.band)}}
                    : std::vector<ScoringKey>{};
    if (name == "cq_zones") {
        const auto zone = number(q, "CQZ", 1, 40);
        return zone ? std::vector<ScoringKey>{{std::to_string(*zone)}} : std::vector<ScoringKey>{};
    }
    if (name == "us_states") {
        const auto it = q.fields.find("STATE");
        if (it == q.fields.end()) return {};
        const std::string state = text::ascii_upper(text::trim(it->second));
        // The fixture is read on the first call and its list kept for the later ones.
        static const std::vector<std::string> listed = fixture_pack("us_states").field->values.list;
        if (std::find(listed.begin(), listed.end(), state) == listed.end()) return {};
        return {{state}};
    }
    if (name == "wpx_prefixes") {
        // The prefix comes from wpx_prefix itself, so this pack tests how prefixes are counted and
        // not how they are cut out of a call.
        const auto p = wpx_prefix(q.call);
        return p ? std::vector<ScoringKey>{{*p}} : std::vector<ScoringKey>{};
    }
    if (name == "pota_hunter") return refs(model::Side::remote);
    if (name == "pota_activator") return refs(model::Side::local);
    if (name == "contest_zones") return {{q.call, text::ascii_lower(q.band)}};
    // A fixture name without a branch above fails the test, where an empty list alone could pass
    // for a log without keys.
    ADD_FAILURE() << name;
    return {};
}

// In by_band and marks, index 0 is credited, 1 confirmed and 2 worked. Each group lies within the
// next, since a contact can be credited only through a confirmation. The sets hold keys, while
// taken counts contacts, so a repeat adds to taken and leaves the sets as they were.
struct Expected {
    std::set<ScoringKey> credited, confirmed, worked;
    std::map<std::string, std::array<std::set<ScoringKey>, 3>> by_band;
    std::map<std::string, std::uint64_t> taken;  // per band: counted or duplicate in the worked count
    std::set<std::string> multipliers;           // of the credited count's counted contacts
    std::array<std::set<std::pair<std::string, std::string>>, 3> marks;
    std::map<std::pair<std::string, std::string>, std::uint64_t> cells;  // (entity value, band) -> contacts
};

Expected count(const std::string& name, const rules::RulePack& pack, const Log& log) {
    // Ascending id is the evaluator's order. It decides which of several contacts with one key is
    // the counted one, and so whose entity enters the multiplier.
    std::vector<const model::QsoView*> sorted;
    for (const auto& v : log.views) sorted.push_back(&v);
    std::sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->id < b->id; });
    const auto& f = pack.filter;
    // An empty list sets no limit and lets any value pass.
    const auto listed = [](const auto& list, const auto& x) {
        return list.empty() || std::find(list.begin(), list.end(), x) != list.end();
    };
    Expected e;
    for (const model::QsoView* v : sorted) {
        if (v->deleted || v->conflict) continue;
        const model::Qso& q = *v->variants.front().change.contact();
        const auto src = log.sources.find(v->id);
        // A label from any source is enough here, whether or not the pack gives credit for it.
        const bool any =
            yes(q, "QSL_RCVD") || yes(q, "LOTW_QSL_RCVD") || yes(q, "EQSL_QSL_RCVD") || src != log.sources.end();
        // A pack without credit channels accepts any confirmation. Otherwise one match among its
        // channels is enough: when only lotw is listed, a contact with just QSL_RCVD is confirmed
        // but not credited.
        bool credited = f.credit.empty() ? any : false;
        for (const model::Channel c : f.credit) {
            const auto has = [&](const char* label) {
                return src != log.sources.end() &&
                       std::find(src->second.begin(), src->second.end(), label) != src->second.end();
            };
            credited = credited || (c == model::Channel::card && yes(q, "QSL_RCVD")) ||
                       (c == model::Channel::lotw && yes(q, "LOTW_QSL_RCVD")) ||
                       (c == model::Channel::eqsl && yes(q, "EQSL_QSL_RCVD")) ||
                       (c == model::Channel::qrz && has("QRZ")) || (c == model::Channel::qsl_file && has("Plik"));
        }
        const auto entity = number(q, "DXCC", 1, 999);
        // Under a DXCC filter, a contact whose entity is missing or unreadable is left out as
        // well.
        if (!f.dxcc.empty() && (!entity || !listed(f.dxcc, static_cast<std::uint16_t>(*entity)))) continue;
        if (f.start_utc && q.start_utc < *f.start_utc) continue;  // all are whole-second "Z" times
        if (f.end_utc && q.start_utc >= *f.end_utc) continue;
        // A band is the same band in capitals.
        const std::string band = text::ascii_lower(q.band);
        const bool band_listed = f.bands.empty() || std::any_of(f.bands.begin(), f.bands.end(), [&](const auto& b) {
                                     return text::ascii_lower(b) == band;
                                 });
        if (!band_listed || !listed(f.modes, q.mode)) continue;
        const auto keys = keys_of(name, q);
        if (keys.empty()) continue;
        // Unless the pack is confirmed_only, all three groups take the contact and come out the
        // same.
        const bool in[3] = {!f.confirmed_only || credited, !f.confirmed_only || any, true};
        std::set<ScoringKey>* whole[3] = {&e.credited, &e.confirmed, &e.worked};
        bool fresh = false;
        // This has to be settled before the keys go in, because afterwards none of them would be
        // new. One new key among several is enough.
        for (const ScoringKey& k : keys) fresh = !e.credited.contains(k) || fresh;
        for (int i = 0; i < 3; ++i) {
            if (!in[i]) continue;
            for (const ScoringKey& k : keys) {
                whole[i]->insert(k);
                e.by_band[band][i].insert(k);
                e.marks[i].emplace(k.front(), band);
            }
        }
        // Counted once per contact, whatever its confirmations and number of keys. The cells below
        // are counted once per key.
        ++e.taken[band];
        for (const ScoringKey& k : keys) ++e.cells[{k.front(), band}];
        // Entity numbers are collected here whatever field the pack names as its multiplier, so a
        // fixture with another one needs a change at this point. Duplicates add nothing, and
        // neither does a counted contact without a valid entity.
        if (in[0] && fresh && pack.scoring->multiplier)
            if (entity) e.multipliers.insert(std::to_string(*entity));
    }
    return e;
}

std::string grid_of(const Expected& e, const rules::RulePack& pack, const Report& report) {
    std::vector<std::string> columns;
    // These columns appear even without results. 30m is not among them and shows only when a
    // contact was taken there.
    const std::set<std::string> nine = {"160m", "80m", "40m", "20m", "17m", "15m", "12m", "10m", "6m"};
    // Walking the band table gives the columns its order and spelling, however the pack or the log
    // writes them.
    for (const model::Band& b : model::BandTable) {
        const auto named = [&](const std::vector<std::string>& list) {
            return std::any_of(list.begin(), list.end(),
                               [&](const std::string& x) { return text::ascii_iequals(x, b.name); });
        };
        std::vector<std::string> with_results;
        for (const auto& [band, taken] : e.taken) with_results.push_back(band);
        // When the pack names bands, they alone decide, and results elsewhere add no column.
        if (pack.filter.bands.empty() ? nine.contains(std::string(b.name)) || named(with_results)
                                      : named(pack.filter.bands))
            columns.emplace_back(b.name);
    }
    // A field with a range or a list gives a row to each allowed value, worked or not. Without a
    // field, the rows are the values that occur. marks is ordered by value and then band, so equal
    // values stand together and a look at the last one removes repeats. The order is that of text,
    // with 10 before 2.
    std::vector<std::string> values;
    if (pack.field && pack.field->values.range)
        for (unsigned n = (*pack.field->values.range)[0]; n <= (*pack.field->values.range)[1]; ++n)
            values.push_back(std::to_string(n));
    else if (pack.field)
        values = pack.field->values.list;
    else
        for (const auto& m : e.marks[2])
            if (values.empty() || values.back() != m.first) values.push_back(m.first);
    // The label and the contact lists are copied from the report, so comparing the two JSON texts
    // says nothing about them. The test below checks the contacts by cell.
    Grid g{report.grid ? report.grid->label : "", columns, {}, !pack.field, {}};
    for (const std::string& v : values) {
        GridRow row{v, {}, {}, {}};
        for (const std::string& c : columns) {
            const auto marked = [&](int i) {
                return std::any_of(e.marks[i].begin(), e.marks[i].end(),
                                   [&](const auto& m) { return m.first == v && text::ascii_iequals(m.second, c); });
            };
            // Only the strongest mark is shown, so a credited cell is not repeated under other or
            // worked.
            if (marked(0))
                row.confirmed.push_back(c);
            else if (marked(1))
                row.other.push_back(c);
            else if (marked(2))
                row.worked.push_back(c);
        }
        g.rows.push_back(std::move(row));
    }
    g.contacts = report.grid ? report.grid->contacts : std::vector<GridContacts>{};
    return json::to_compact(g);
}

TEST(IndependentCount, FixturePacksOverAGeneratedLog) {
    const Log log = generated_log();
    for (const std::string name : {"dxcc_mixed", "dxcc_band_slots", "us_states", "cq_zones", "wpx_prefixes",
                                   "pota_hunter", "pota_activator", "contest_zones"}) {
        SCOPED_TRACE(name);
        Program program;
        program.rules = fixture_pack(name);
        program.digest = rules::json_value_digest(program.rules);
        const rules::RulePack& pack = program.rules;
        const Report report = build_award_report(program, {log.views, &log.sources, "", no_catalog});
        const Expected e = count(name, pack, log);
        const std::uint64_t points = pack.scoring->points;
        // A pack without a multiplier uses 1, but one whose multiplier finds no entity gets 0. As
        // an example, 30 keys at 2 points with 5 entities score 300.
        const std::uint64_t multiplier = pack.scoring->multiplier ? e.multipliers.size() : 1;
        EXPECT_EQ(report.evaluation.units, e.credited.size());
        EXPECT_EQ(report.evaluation.score, e.credited.size() * points * multiplier);
        // Multipliers are gathered for the credited count alone, so the confirmed and worked
        // scores can be predicted only for packs without one.
        if (!pack.scoring->multiplier) {
            EXPECT_EQ(report.confirmed_score, e.confirmed.size() * points);
            EXPECT_EQ(report.worked_score, e.worked.size() * points);
        }
        // A filter that let nothing through would make the comparisons above agree on 0 and prove
        // nothing.
        EXPECT_GT(report.worked_score, 0u);

        // The entity rows carry the first part of the credited keys, so for a pack keyed by call
        // or park their dxcc member holds that text. The set's text order is also the order
        // expected of the report.
        std::set<std::string> entities;
        for (const ScoringKey& k : e.credited) entities.insert(k.front());
        std::vector<std::string> listed;
        for (const Entity& row : report.entities) listed.push_back(row.dxcc);
        EXPECT_EQ(listed, std::vector<std::string>(entities.begin(), entities.end()));

        std::map<std::string, BandResult> bands;
        // The map makes the order of the report's bands irrelevant. Its size is compared because
        // the loop below looks only at expected bands and would miss an extra one.
        for (const BandResult& b : report.bands) bands[b.band] = b;
        EXPECT_EQ(bands.size(), e.taken.size());
        for (const auto& [band, taken] : e.taken) {
            SCOPED_TRACE(band);
            const BandResult& b = bands[band];
            EXPECT_EQ(b.qso_count, taken);
            if (pack.scoring->multiplier) continue;
            // Keys are distinct within a band, so one worked on two bands scores in both, and the
            // band scores can add up to more than the total.
            EXPECT_EQ(b.score, e.by_band.at(band)[0].size() * points);
            EXPECT_EQ(b.confirmed_score, e.by_band.at(band)[1].size() * points);
            EXPECT_EQ(b.worked_score, e.by_band.at(band)[2].size() * points);
        }
        // A grid is expected only when the first key field is the entity or the pack's own field.
        // A failing ASSERT ends the whole test, so the packs after it are not tried.
        const Field first = pack.scoring->unique_by.front();
        ASSERT_EQ(report.grid.has_value(), first == Field::dxcc || first == Field::field);
        if (report.grid) {
            EXPECT_EQ(json::to_compact(*report.grid), grid_of(e, pack, report));
            // The contacts behind each cell, the spellings of a band taken together.
            std::map<std::pair<std::string, std::string>, std::uint64_t> cells, expected;
            for (const GridContacts& c : report.grid->contacts) cells[{c.value, c.band}] += c.ids.size();
            // Contacts on a band without a column are left out of the expected cells, just as the
            // grid leaves them out.
            for (const auto& [mark, n] : e.cells)
                for (const std::string& column : report.grid->bands)
                    if (text::ascii_iequals(column, mark.second)) expected[{mark.first, column}] += n;
            EXPECT_EQ(cells, expected);
        }
        if (pack.field) {
            ASSERT_TRUE(report.completion);
            // Values that are confirmed through a channel without credit do not count as held.
            EXPECT_EQ(report.completion->held_total, entities.size());
        }
    }
}

}  // namespace
}  // namespace korvale::programs
