/*
 * Packs and contact views go through the evaluator, and its counts, scores, exclusion reasons and
 * digests are compared with values worked out by hand or by a plainer route. run hands a pack, a
 * list of views and a confirmation test to evaluate_program_contacts, and error_of turns a failure
 * into its text. The evaluator takes views in ascending id order however they arrive; the choice
 * between duplicates and the input digest both depend on that, and the sorting helper is tested by
 * itself. The last tests exercise Exclusions, the map from id to reason that an Evaluation
 * carries, in memory and as JSON.
 */
#include "programs/engine.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "base/error.hpp"
#include "base/hash.hpp"
#include "model/view_json.hpp"
#include "programs/prepared.hpp"
#include "support/contacts.hpp"

namespace korvale::programs {
namespace {

using namespace testing;
using rules::Field;

// Packs that do not set confirmed_only still count contacts with this predicate, although it
// refuses each one.
const ConfirmedPredicate kNever = [](const model::QsoView&, const model::Qso&) { return false; };

Evaluation run(const rules::RulePack& pack, const std::vector<model::QsoView>& views,
               const ConfirmedPredicate& confirmed = kNever) {
    return evaluate_program_contacts(pack, views, confirmed);
}

// Returns empty text when the evaluation succeeds. Only Error is caught, so another kind of
// exception still fails the calling test.
std::string error_of(const rules::RulePack& pack, const std::vector<model::QsoView>& views) {
    try {
        run(pack, views);
    } catch (const Error& e) {
        return e.what();
    }
    return "";
}

TEST(Engine, EmptyList) {
    rules::RulePack pack = counting_pack({Field::remote_call});
    pack.requirements->minimum_score = 3;
    // No contacts still make a complete evaluation: the score is 0 and the whole minimum of 3 is
    // missing. With a minimum of 0 the goal is reached at once.
    Evaluation e = run(pack, {});
    EXPECT_EQ(e.units, 0u);
    EXPECT_EQ(e.score, 0u);
    EXPECT_EQ(e.missing_score, 3u);
    EXPECT_FALSE(e.achieved);
    EXPECT_TRUE(e.complete);
    EXPECT_EQ(e.trust, "local unsigned template; not official credit");
    EXPECT_EQ(e.publisher, "");
    EXPECT_EQ(e.engine, "darered-evaluator/1");
    pack.requirements->minimum_score = 0;
    EXPECT_TRUE(run(pack, {}).achieved);
}

TEST(Engine, ReasonsInTheirOrderAndTheSmallerIdWinsTies) {
    rules::RulePack pack = counting_pack({Field::dxcc, Field::band});
    pack.filter.bands = {"20m", "40m"};
    // The time range takes in its start and leaves out its end. View 7, exactly at the start,
    // counts; view 5, one second earlier, and view 4, exactly at the end, do not.
    pack.filter.start_utc = "2024-01-01T00:00:00Z";
    pack.filter.end_utc = "2025-01-01T00:00:00Z";
    const auto with_dxcc = [](std::string band, std::string start = "2024-05-01T10:00:00Z") {
        return qso("DL1XYZ", std::move(band), "CW", std::move(start), {{"DXCC", "230"}});
    };
    // View 9 stands first in the list and is earlier in time than 2, yet 2 keeps the key of entity
    // 230 on 20m, because contacts are taken by id and not by list position or date.
    const std::vector<model::QsoView> views = {
        view(9, with_dxcc("20m", "2024-02-01T00:00:00Z")),  // the later id loses its key
        view(2, with_dxcc("20m", "2024-09-01T00:00:00Z")),  // counts
        view(3, with_dxcc("20M")),                          // 20m in capitals: 2's key again
        view(4, with_dxcc("40m", "2025-01-01T00:00:00Z")),  // the end is outside
        view(5, with_dxcc("40m", "2023-12-31T23:59:59Z")),  // before the start
        view(6, qso("DL1XYZ", "40m")),                      // no entity
        view(7, with_dxcc("40m", "2024-01-01T00:00:00Z")),  // exactly the start is inside
        deleted_view(8),
        view(10, with_dxcc("80m"), true, true),  // a deleted contact in conflict
    };
    const Evaluation e = run(pack, views);
    EXPECT_EQ(e.included, (std::vector<Uuid>{id_of(2), id_of(7)}));
    // One reason is stored per contact. View 10 is deleted, in conflict and on a band outside the
    // filter, and the conflict is what gets reported.
    const Exclusions excluded{{id_of(3), "duplicate scoring key"},
                              {id_of(4), "outside time/band/mode filter"},
                              {id_of(5), "outside time/band/mode filter"},
                              {id_of(6), "missing or invalid DXCC"},
                              {id_of(8), "deleted"},
                              {id_of(9), "duplicate scoring key"},
                              {id_of(10), "unresolved conflict"}};
    EXPECT_EQ(e.excluded, excluded);
    EXPECT_EQ(e.units, 2u);
    EXPECT_FALSE(e.complete);
    EXPECT_FALSE(e.achieved);
    EXPECT_EQ(e.engine, "darered-evaluator/2");
}

TEST(Engine, MissingKeyReasonFollowsUniqueBy) {
    // The reason is chosen from the fields in unique_by, not from what the contact lacks. In the
    // first row the contact has DXCC 342 and only its reference is missing, yet DXCC is named.
    // DXCC goes before the reference, the listed field before the prefix, and the prefix before
    // the reference, although each pair lists the winner second.
    const struct {
        std::vector<Field> unique_by;
        const char* reason;
    } cases[] = {
        {{Field::remote_reference, Field::dxcc}, "missing or invalid DXCC"},
        {{Field::wpx_prefix, Field::field}, "missing or invalid field value"},
        {{Field::remote_reference, Field::wpx_prefix}, "no WPX prefix in callsign"},
        {{Field::remote_reference}, "missing reference for scoring"},
    };
    for (const auto& c : cases) {
        rules::RulePack pack = counting_pack(c.unique_by);
        // A pack keyed on field needs a list of allowed values, while the other rows use
        // references and need a program to look them up under.
        if (std::find(c.unique_by.begin(), c.unique_by.end(), Field::field) != c.unique_by.end())
            pack.field = listed_field("STATE", {"CT"});
        else
            pack.reference_program = "POTA";
        // This contact has no STATE and no reference, and JY1 yields no prefix, so none of the
        // rows can form a complete key.
        const Evaluation e = run(pack, {view(1, qso("JY1", "20m", "CW", "2024-05-01T10:00:00Z", {{"DXCC", "342"}}))});
        EXPECT_EQ(e.excluded.at(id_of(1)), c.reason);
    }
}

TEST(Engine, ScoreMultiplierAndRequiredCalls) {
    // Five points for each counted call, multiplied by the number of distinct bands.
    rules::RulePack pack = counting_pack({Field::remote_call}, 5, Field::band);
    // Required calls are compared as written: B2B is counted, but the lower-case b2b still comes
    // back as missing.
    pack.requirements->required_calls = {"A1A", "b2b", "C3C"};
    pack.requirements->minimum_score = 100;
    const std::vector<model::QsoView> views = {view(1, qso("A1A", "20m")), view(2, qso("B2B", "40m")),
                                               view(3, qso("C3C", "80m")), view(4, qso("C3C", "15m")),
                                               view(5, qso("D4D", "10m"))};
    Evaluation e = run(pack, views);
    // C3C counts once, through view 3 on 80m. Four calls at 5 points on four bands give 4 times 5
    // times 4, or 80, which leaves 20 of the required 100.
    EXPECT_EQ(e.units, 4u);
    EXPECT_EQ(e.multiplier, 4u);  // the duplicate on 15m adds no multiplier
    EXPECT_EQ(e.score, 80u);
    EXPECT_EQ(e.missing_score, 20u);
    EXPECT_EQ(e.missing_calls, std::vector<std::string>{"b2b"});

    // A multiplier that finds no value is 0, not 1, and takes the whole score with it.
    pack.scoring->multiplier = Field::dxcc;  // no contact has an entity
    EXPECT_EQ(run(pack, views).score, 0u);

    // Without a multiplier the factor is 1, so four units at a million points give four million.
    pack.scoring->multiplier.reset();
    pack.scoring->points = 1000000;
    EXPECT_EQ(run(pack, views).score, 4000000u);
}

TEST(Engine, ConfirmedOnlyAsksThePredicate) {
    rules::RulePack pack = counting_pack({Field::remote_call, Field::band});
    pack.format = "darered/2";
    // With this set, a contact that the predicate turns down is left out with a reason of its own.
    pack.filter.confirmed_only = true;
    const ConfirmedPredicate first_only = [](const model::QsoView& v, const model::Qso&) { return v.id == id_of(1); };
    const Evaluation e = run(pack, {view(1, qso("A1A")), view(2, qso("B2B"))}, first_only);
    EXPECT_EQ(e.included, std::vector<Uuid>{id_of(1)});
    EXPECT_EQ(e.excluded.at(id_of(2)), "no recorded confirmation");
    EXPECT_EQ(e.engine, "darered-evaluator/2");
    // The format and the listed field change together, and the engine name moves from 2 to 3 even
    // with no contacts to evaluate.
    pack.format = "darered/3";
    pack.field = listed_field("STATE", {"CT"});
    EXPECT_EQ(run(pack, {}).engine, "darered-evaluator/3");
}

TEST(Engine, Failures) {
    rules::RulePack pack = counting_pack({Field::remote_call});
    // A contact without a call is invalid, and one of them fails the whole evaluation, even beside
    // a good contact, instead of being listed as excluded.
    model::Qso no_call = qso("");
    EXPECT_NE(error_of(pack, {view(1, qso("A1A")), view(2, no_call)}), "");
    EXPECT_EQ(error_of(pack, {view(2, no_call, true)}), "");  // a deleted contact is not validated
    rules::RulePack without = pack;
    without.scoring.reset();
    without.requirements.reset();
    // The export rule leaves the pack something to do other than scoring. Evaluating it fails all
    // the same, and does so on an empty list, so no contact is needed to bring the error out.
    without.exports.push_back(
        model::ExportRule{"all", "All contacts", model::OutputFormat::adif, {model::GroupBy::station_call}, {}});
    EXPECT_EQ(error_of(without, {}), "this pack has no scoring rules");
}

TEST(Engine, DigestsDependOnPackAndSortedViews) {
    const rules::RulePack pack = counting_pack({Field::remote_call});
    const std::vector<model::QsoView> forward = {view(1, qso("A1A")), view(2, qso("B2B"))};
    // The digest is taken over the views in id order, so reversing the list changes nothing, while
    // leaving one view out does.
    const std::vector<model::QsoView> backward = {forward[1], forward[0]};
    const Evaluation a = run(pack, forward), b = run(pack, backward);
    EXPECT_EQ(a.input_digest, b.input_digest);
    EXPECT_EQ(a.input_digest, qso_views_digest(forward));
    EXPECT_EQ(a.pack_digest, rules::json_value_digest(pack));
    EXPECT_NE(run(pack, {forward[0]}).input_digest, a.input_digest);
}

TEST(Engine, InputDigestIsTheCanonicalTextOfTheSortedViews) {
    // More views than are fetched ahead, of every shape: deleted, in
    // conflict, with extra fields, heads held as digits and as other text;
    // and a log large enough for its digest to be written on a thread of
    // its own beside the contacts' preparation.
    for (const std::uint16_t count : {std::uint16_t{40}, std::uint16_t{5000}}) {
        SCOPED_TRACE(count);
        std::vector<model::QsoView> views;
        // Calls are built from n, so no two contacts share a scoring key. Of 40 views, the
        // multiples of 7 give 5 deleted, the remaining multiples of 5 give 7 in conflict, and 28
        // stay live.
        for (std::uint16_t n = 1; n <= count; ++n) {
            model::QsoView v = n % 7 == 0 ? deleted_view(n)
                               : n % 5 == 0
                                   ? view(n, qso("C" + std::to_string(n) + "C"), false, true)
                                   : view(n, qso("A" + std::to_string(n) + "A", "40m", "SSB", "2024-05-01T10:00:00Z",
                                                 {{"DXCC", "230"}, {"QSL_RCVD", "Y"}}));
            // The odd head falls on deleted, conflicting and plain views alike, and the digest has
            // to carry its text as it stands.
            if (n % 3 == 0) v.variants.front().head = "not a digest";
            views.push_back(std::move(v));
        }
        // The views were made in ascending order of n, which this relies on being their id order:
        // the list is written as one text and hashed, to be compared with what the evaluator
        // produces from the shuffled one.
        const std::string want = sha256_hex(json::write_canonical(json::to_tree(views)));
        // Reversed and then with two entries exchanged, the list is neither in order nor simply
        // backwards. The exchange needs more than 30 views.
        std::vector<model::QsoView> shuffled(views.rbegin(), views.rend());
        std::swap(shuffled[3], shuffled[30]);
        EXPECT_EQ(qso_views_digest(shuffled), want);
        const Evaluation evaluated = run(counting_pack({Field::remote_call}), shuffled);
        EXPECT_EQ(evaluated.input_digest, want);
        // Every live contact of another call counts once.
        std::uint64_t live = 0;
        for (const model::QsoView& v : views) live += !v.conflict && model::current_qso(v) != nullptr ? 1 : 0;
        EXPECT_EQ(evaluated.units, live);
    }
}

TEST(SortedViews, AscendingIdsAndTheSameIdInListOrder) {
    // Enough views for the buckets of leading bits: ids spread over them,
    // a third sharing their first two bytes, and some ids met twice.
    std::vector<model::QsoView> views;
    // A fixed start value and unsigned arithmetic that wraps at 32 bits give the same ids on each
    // run.
    std::uint32_t x = 7;
    for (int i = 0; i < 3000; ++i) {
        x = x * 1664525u + 1013904223u;
        model::QsoView v;
        // A third of the ids begin with 0x42 twice and can differ only in the last byte. That puts
        // 1,000 views on at most 256 ids, so equal ids are frequent there even before the copies
        // added below.
        v.id.bytes[0] = static_cast<std::uint8_t>(i % 3 == 0 ? 0x42 : x >> 24);
        v.id.bytes[1] = static_cast<std::uint8_t>(i % 3 == 0 ? 0x42 : x >> 16);
        v.id.bytes[15] = static_cast<std::uint8_t>(x >> 8);
        v.stale = {std::to_string(i)};
        views.push_back(v);
        if (i % 50 == 0) {
            v.stale = {"again"};
            views.push_back(v);
        }
    }
    // Addresses are compared, not contents, so two views of one id that change places are noticed.
    // The stable sort is what keeps list order among equal ids.
    const auto by_id = [](std::span<const model::QsoView> list) {
        std::vector<const model::QsoView*> out;
        for (const model::QsoView& v : list) out.push_back(&v);
        std::stable_sort(out.begin(), out.end(), [](const auto* a, const auto* b) { return a->id < b->id; });
        return out;
    };
    EXPECT_EQ(detail::sorted_views(views), by_id(views));
    // The first 40 views already hold one id twice, from i equal to 0, so the short list tests the
    // order of equal ids too.
    const std::span<const model::QsoView> few(views.data(), 40);
    EXPECT_EQ(detail::sorted_views(few), by_id(few));
}

TEST(RuleFilterReason, TimesThatDoNotRead) {
    rules::RulePack pack = counting_pack({Field::remote_call});
    EXPECT_FALSE(rule_filter_reason(pack, qso("A1A"), false));
    // A time that cannot be read is an error and not a reason to leave the contact out. It
    // surfaces only when the time filter is reached: once the contact fails the DXCC filter, the
    // same bad time goes unread.
    pack.filter.start_utc = "soon";
    EXPECT_THROW(rule_filter_reason(pack, qso("A1A"), false), Error);
    pack.filter.dxcc = {230};
    EXPECT_EQ(rule_filter_reason(pack, qso("A1A"), false), "outside DXCC filter");  // before the times
}

TEST(Exclusions, SortedByIdWhateverTheOrderOfSetting) {
    // Setting an id again replaces its reason and keeps one entry, so five calls leave four
    // entries.
    Exclusions x;
    x.set(id_of(5), "deleted");
    x.set(id_of(2), "duplicate scoring key");
    x.set(id_of(9), "deleted");
    x.set(id_of(2), "unresolved conflict");  // replaces
    x.set(id_of(7), "duplicate scoring key");
    std::vector<std::pair<Uuid, std::string>> seen;
    for (const auto& [id, reason] : x) seen.emplace_back(id, reason);
    EXPECT_EQ(seen, (std::vector<std::pair<Uuid, std::string>>{{id_of(2), "unresolved conflict"},
                                                               {id_of(5), "deleted"},
                                                               {id_of(7), "duplicate scoring key"},
                                                               {id_of(9), "deleted"}}));
    EXPECT_EQ(x.at(id_of(7)), "duplicate scoring key");
    // An id that was not set throws; no empty reason is returned for it.
    EXPECT_THROW(x.at(id_of(3)), std::out_of_range);
    // Equal by contacts and texts, not by how the texts happen to be numbered.
    const Exclusions same{{id_of(9), "deleted"},
                          {id_of(7), "duplicate scoring key"},
                          {id_of(5), "deleted"},
                          {id_of(2), "unresolved conflict"}};
    EXPECT_EQ(x, same);
    // Only the reason of 7 differs, and it is a text that the other entries use too, so the
    // comparison has to look at each pair and not just at which texts occur.
    EXPECT_NE(
        x,
        (Exclusions{
            {id_of(2), "unresolved conflict"}, {id_of(5), "deleted"}, {id_of(7), "deleted"}, {id_of(9), "deleted"}}));
    // A cleared map can be filled again, also with a text that it held before.
    x.clear();
    EXPECT_TRUE(x.empty());
    x.set(id_of(1), "deleted");
    EXPECT_EQ(x.at(id_of(1)), "deleted");
}

TEST(Exclusions, JsonIsAnObjectFromIdToReason) {
    const Exclusions x{{id_of(2), "deleted"}, {id_of(1), "a \"quoted\" reason"}};
    // The ids come out in ascending order although they were given the other way round, so the
    // compact and canonical texts are the same.
    const std::string compact = R"({"00000000-0000-4000-8000-000000000001":"a \"quoted\" reason",)"
                                R"("00000000-0000-4000-8000-000000000002":"deleted"})";
    EXPECT_EQ(json::to_compact(x), compact);
    EXPECT_EQ(json::to_canonical(x), compact);
    EXPECT_EQ(json::to_value(x), json::from_text<json::Value>(compact));
    EXPECT_EQ(json::from_text<Exclusions>(compact), x);
    // Read as any map of ids: a later key replaces an earlier one, also in
    // another text form of the same id.
    EXPECT_EQ(json::from_text<Exclusions>(R"({"00000000-0000-4000-8000-000000000002":"x",)"
                                          R"("00000000-0000-4000-8000-000000000001":"a \"quoted\" reason",)"
                                          R"("00000000000040008000000000000002":"deleted"})"),
              x);
    // A key that is not an id and a reason that is not text both refuse the whole object; the bad
    // entry is not skipped.
    EXPECT_THROW(json::from_text<Exclusions>(R"({"not an id":"deleted"})"), Error);
    EXPECT_THROW(json::from_text<Exclusions>(R"({"00000000-0000-4000-8000-000000000001":1})"), Error);
}

}  // namespace
}  // namespace korvale::programs
