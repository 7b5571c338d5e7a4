/*
 * Checks how a logged contact is turned into keys (zone, entity, grid square, state, reference),
 * and how those keys decide which "new" marks it earns. The first tests read single keys. The next
 * ones compare a draft with a WorkedSoFar filled through note_worked, and the last ones run whole
 * lists of views through band_mark_table, extended_mark_index and mark_index_of. Small builders
 * make the contacts and views, and plain_table recomputes the index one contact at a time so that
 * the table has something independent to be compared with. Time order matters throughout: a key
 * belongs to the earliest contact that has it, and a contact is judged before its own keys are
 * added.
 */
#include "contact_cache/marks.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "base/ids.hpp"
#include "model/change.hpp"

namespace korvale::contact_cache {
namespace {

using Marks = std::vector<std::string>;

// Sets a single entry of the fields map and leaves the rest of the contact at its defaults, so a
// result can come from no other value.
model::Qso with_field(const char* name, std::string value) {
    model::Qso q;
    q.fields[name] = std::move(value);
    return q;
}

// Spaces around the number and one leading plus are accepted, while a minus, a second sign or a
// trailing letter voids the whole value. "05" and "+5" both become "5", so different spellings
// meet in one key.
TEST(ContactKeys, CqZoneReadsOneToFortyFromDigitsWithAnOptionalPlus) {
    const struct {
        const char* value;
        std::optional<std::string> zone;
    } rows[] = {{"05", "5"},          {"+5", "5"},          {" 5 ", "5"},          {"40", "40"},
                {"0", std::nullopt},  {"41", std::nullopt}, {"-5", std::nullopt},  {"+", std::nullopt},
                {"5a", std::nullopt}, {"", std::nullopt},   {"256", std::nullopt}, {"+-5", std::nullopt}};
    for (const auto& row : rows) EXPECT_EQ(cq_zone_of_contact(with_field("CQZ", row.value)), row.zone) << row.value;
    // A contact without the CQZ field must give the same answer as one whose field is empty.
    EXPECT_EQ(cq_zone_of_contact(model::Qso{}), std::nullopt);
}

// The key is the number written afresh rather than the text: "0291" and "+291 " both give "291".
// Without that, one entity typed in two ways would count as two.
TEST(ContactKeys, EntityReadsOneTo999WithoutLeadingZeros) {
    const struct {
        const char* value;
        std::optional<std::string> entity;
    } rows[] = {{"291", "291"},       {"0291", "291"},       {"+291 ", "291"},
                {"999", "999"},       {"0", std::nullopt},   {"1000", std::nullopt},
                {"-5", std::nullopt}, {"abc", std::nullopt}, {"", std::nullopt}};
    for (const auto& row : rows) EXPECT_EQ(dxcc_of_contact(with_field("DXCC", row.value)), row.entity) << row.value;
}

// Spaces are trimmed before the four characters are taken. "KO0" followed by a two-byte letter is
// long enough in bytes but gives no square, while the same letter after "KO02" lies past the cut
// and does no harm.
TEST(ContactKeys, GridSquareIsTheFirstFourCharactersUpperCased) {
    const struct {
        const char* grid;
        std::optional<std::string> square;
    } rows[] = {{"ko02md", "KO02"}, {" FN31pr ", "FN31"},          {"jo91", "JO91"},        {"KO0", std::nullopt},
                {"", std::nullopt}, {"KO0\xC5\x82", std::nullopt}, {"KO02\xC5\x82", "KO02"}};
    for (const auto& row : rows) {
        model::Qso q;
        q.gridsquare = row.grid;
        EXPECT_EQ(grid_square_of_contact(q), row.square) << row.grid;
    }
}

// The state counts only together with the entity: "ny" is a key under 291 but not under 230. The
// text must be exactly two letters once trimmed, so "N1" and "NYC" give nothing.
TEST(ContactKeys, StateIsTwoLettersForTheUnitedStatesAlaskaAndHawaiiOnly) {
    const struct {
        const char* dxcc;
        const char* state;
        std::optional<std::string> key;
    } rows[] = {{"291", "ny", "NY"},         {"6", " ca ", "CA"},         {"110", "HI", "HI"},
                {"230", "ny", std::nullopt}, {"291", "N1", std::nullopt}, {"291", "NYC", std::nullopt},
                {"0", "NY", std::nullopt},   {"291", "", std::nullopt}};
    for (const auto& row : rows) {
        model::Qso q = with_field("DXCC", row.dxcc);
        q.fields["STATE"] = row.state;
        EXPECT_EQ(us_state_of_contact(q), row.key) << row.dxcc << " " << row.state;
    }
    // With no DXCC field at all, the state alone is not enough.
    EXPECT_EQ(us_state_of_contact(with_field("STATE", "NY")), std::nullopt);
}

// Despite its general name, is_reference_program answers for the WWFF family: POTA gives false,
// though it earns a mark of its own further down. Letters and digits may precede the FF, as in
// "K1FF", but "FF" alone, a hyphen or the longer "ABCDEFF" are refused.
TEST(ReferencePrograms, TheWwffFamilyCountsAsOneProgram) {
    EXPECT_TRUE(is_reference_program("wwff"));
    EXPECT_TRUE(is_reference_program("SPFF"));
    EXPECT_TRUE(is_reference_program("dlff"));
    EXPECT_TRUE(is_reference_program("K1FF"));
    EXPECT_FALSE(is_reference_program("FF"));
    EXPECT_FALSE(is_reference_program("ABCDEFF"));
    EXPECT_FALSE(is_reference_program("SP-FF"));
    EXPECT_FALSE(is_reference_program("POTA"));
    // Two family members are the same program even when their names differ. Outside the family the
    // names must match, apart from case.
    EXPECT_TRUE(same_reference_program("SPFF", "WWFF"));
    EXPECT_TRUE(same_reference_program("pota", "POTA"));
    EXPECT_FALSE(same_reference_program("POTA", "SOTA"));
}

model::Qso contact(std::string band, std::string mode, std::string dxcc = {}, std::string grid = {}) {
    model::Qso q;
    q.band = std::move(band);
    q.mode = std::move(mode);
    q.gridsquare = std::move(grid);
    // An omitted entity leaves the DXCC field absent instead of storing an empty text.
    if (!dxcc.empty()) q.fields["DXCC"] = std::move(dxcc);
    return q;
}

// Folds the contacts into one state with note_worked, without any view, id or start time.
WorkedSoFar worked_with(std::initializer_list<model::Qso> contacts) {
    WorkedSoFar worked;
    for (const model::Qso& q : contacts) note_worked(worked, q);
    return worked;
}

TEST(ReferenceBandMarks, AnEmptyLogMakesEveryKeyNewWithoutBandModeOrGridBand) {
    model::Qso draft = contact("2m", "FM", "291", "FN31pr");
    draft.fields["CQZ"] = "05";
    draft.fields["STATE"] = "ct";
    // BAND, MODE and GRID_BAND need an entity or square that is already worked, so none appears
    // here although 2m is a band that can earn GRID_BAND. Marks is a vector, so the order of the
    // names is checked as well.
    EXPECT_EQ(reference_band_marks(WorkedSoFar{}, draft), (Marks{"DXCC", "GRID", "STREFA", "STAN"}));
}

// Band and mode are judged within the entity. Against one 20m CW contact with 230, "20M" with
// "ssb" adds only a mode, since case is ignored, and "0230" reads as the same entity. An empty
// band or mode earns nothing.
TEST(ReferenceBandMarks, AKnownEntityEarnsBandOrModeByItsKeys) {
    const WorkedSoFar worked = worked_with({contact("20m", "CW", "230")});
    EXPECT_EQ(reference_band_marks(worked, contact("20M", "ssb", "230")), Marks{"MODE"});
    EXPECT_EQ(reference_band_marks(worked, contact("40m", "CW", "230")), Marks{"BAND"});
    EXPECT_EQ(reference_band_marks(worked, contact("40m", "FT8", "230")), (Marks{"BAND", "MODE"}));
    EXPECT_EQ(reference_band_marks(worked, contact("20m", "cw", "0230")), Marks{});
    EXPECT_EQ(reference_band_marks(worked, contact("", "", "230")), Marks{});
    // A new entity gives DXCC alone; BAND and MODE are not added on top, although 231 has no band
    // or mode worked yet.
    EXPECT_EQ(reference_band_marks(worked, contact("20m", "CW", "231")), Marks{"DXCC"});
}

// The square JO91 is known from 2m. Another band earns GRID_BAND on 70cm or 6m, but not on 20m, 8m
// or 3km, and a change of mode on 2m earns nothing.
TEST(ReferenceBandMarks, GridBandOnlyOnBandsFromSixMetresUp) {
    const WorkedSoFar worked = worked_with({contact("2m", "FM", "", "JO91ab")});
    EXPECT_EQ(reference_band_marks(worked, contact("70cm", "FM", "", "jo91")), Marks{"GRID_BAND"});
    EXPECT_EQ(reference_band_marks(worked, contact("6M", "FM", "", "JO91")), Marks{"GRID_BAND"});
    EXPECT_EQ(reference_band_marks(worked, contact("2m", "SSB", "", "JO91")), Marks{});
    EXPECT_EQ(reference_band_marks(worked, contact("20m", "FM", "", "JO91")), Marks{});
    EXPECT_EQ(reference_band_marks(worked, contact("8m", "FM", "", "JO91")), Marks{});
    EXPECT_EQ(reference_band_marks(worked, contact("3km", "FM", "", "JO91")), Marks{});
    EXPECT_EQ(reference_band_marks(worked, contact("20m", "FM", "", "JO9")), Marks{});
    // The band limit applies to GRID_BAND, not to GRID: a square never worked before counts on 20m
    // too.
    EXPECT_EQ(reference_band_marks(worked, contact("20m", "FM", "", "JO92")), Marks{"GRID"});
}

TEST(ReferenceBandMarks, NewRemoteReferencesGiveTheirProgramOnceAndLocalOnesNothing) {
    model::Qso logged;
    logged.references = {{"POTA", "US-0001", model::Side::remote}, {"SOTA", "W7/AA-001", model::Side::local}};
    const WorkedSoFar worked = worked_with({logged});
    // A local reference must leave no key behind, or the remote contact with the same summit below
    // would no longer be new.
    EXPECT_FALSE(worked.references.contains({"SOTA", "W7/AA-001"}));

    model::Qso q;
    // US-0002 is new and gives POTA; US-0003 is new too, but its program is already marked.
    // "us-0001" equals the logged US-0001 once case is ignored. The SOTA reference is new because
    // it was logged only as local, and the local WWFF one is skipped.
    q.references = {{"POTA", "US-0002", model::Side::remote},
                    {"pota", "US-0003", model::Side::remote},
                    {"pota", "us-0001", model::Side::remote},
                    {"SOTA", "W7/AA-001", model::Side::remote},
                    {"WWFF", "KFF-0001", model::Side::local}};
    EXPECT_EQ(reference_band_marks(worked, q), (Marks{"POTA", "SOTA"}));
}

// Wraps a contact as the single variant of an immutable view. Each call draws a fresh id, so two
// views never share one unless the same pointer is listed twice, and the id order of two views
// can't be known beforehand.
SharedView view_of(model::Qso q, std::string start, bool deleted = false, bool conflict = false) {
    q.start_utc = std::move(start);
    model::QsoView v;
    v.id = new_uuid_v4();
    v.deleted = deleted;
    v.conflict = conflict;
    v.variants.push_back({"head", Uuid{}, model::put_change(std::move(q))});
    return std::make_shared<const model::QsoView>(std::move(v));
}

TEST(BandMarkTable, MarksWhatWasNewWhenEachContactWasMadeInTimeOrder) {
    // The list is deliberately out of time order: position 1 is the earliest live contact, then 0,
    // then 2. The deleted and conflicting views are older still, with entities of their own, so
    // they would add marks and keys if they were counted.
    const std::vector<SharedView> views = {
        view_of(contact("40m", "CW", "230"), "2024-05-02T10:00:00Z"),
        view_of(contact("20m", "CW", "230"), "2024-05-01T10:00:00Z"),
        view_of(contact("20m", "CW", "230"), "2024-05-03T10:00:00Z"),
        view_of(contact("15m", "CW", "291"), "2024-04-01T10:00:00Z", true),
        view_of(contact("15m", "CW", "292"), "2024-04-01T10:00:00Z", false, true),
    };
    const MarkIndex index = band_mark_table(views);
    EXPECT_EQ(index.marks.size(), 2u);
    EXPECT_EQ(index.marks.at(views[1]->id), Marks{"DXCC"});
    EXPECT_EQ(index.marks.at(views[0]->id), Marks{"BAND"});
    // A contact that earned nothing has no entry at all, rather than an empty one.
    EXPECT_FALSE(index.marks.contains(views[2]->id));
    // A holder is a position in the list passed in, not a rank in time: the earliest contact
    // stands at position 1.
    EXPECT_EQ(index.worked.dxcc, (std::map<std::string, Holder>{{"230", 1}}));  // held by the earliest
}

// The index the rules give one contact after another in time order (the
// start, then the id, then the position): each one's marks as a draft's
// against those before it, each key held by its first contact.
MarkIndex plain_table(const std::vector<SharedView>& views) {
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < views.size(); ++i)
        if (model::current_qso(*views[i]) != nullptr) order.push_back(i);
    // The position settles the order when one view is listed twice, as both start and id are then
    // equal. It makes the order total, so the sort has one possible result.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return std::tie(model::current_qso(*views[a])->start_utc, views[a]->id, a) <
               std::tie(model::current_qso(*views[b])->start_utc, views[b]->id, b);
    });
    MarkIndex plain;
    for (const std::size_t at : order) {
        const model::Qso& q = *model::current_qso(*views[at]);
        // Marks are taken before the contact's own keys are added; the other way round it would
        // find itself worked and earn nothing. Empty marks are not stored, which also keeps the
        // second listing of a view from overwriting the marks its first listing earned.
        if (Marks marks = reference_band_marks(plain.worked, q); !marks.empty())
            plain.marks[views[at]->id] = std::move(marks);
        // Noting the contact in an empty state yields just its own keys, which are then copied
        // with the position as holder.
        WorkedSoFar own;
        note_worked(own, q);
        // try_emplace leaves an existing key alone, so the earlier contact stays its holder. A key
        // map added to WorkedSoFar needs its own call below, or the comparison of the two states
        // would miss those keys here.
        const auto take = [&](auto member) {
            for (const auto& entry : own.*member)
                (plain.worked.*member).try_emplace(entry.first, static_cast<Holder>(at));
        };
        take(&WorkedSoFar::references);
        take(&WorkedSoFar::dxcc);
        take(&WorkedSoFar::dxcc_bands);
        take(&WorkedSoFar::dxcc_modes);
        take(&WorkedSoFar::grids);
        take(&WorkedSoFar::grid_bands);
        take(&WorkedSoFar::cq_zones);
        take(&WorkedSoFar::us_states);
    }
    return plain;
}

// Each contact of the table carries the marks a draft of it earns against
// the contacts made before it, whatever keys it shares with them.
TEST(BandMarkTable, EachContactEarnsWhatADraftEarnsAgainstThoseBefore) {
    const auto with = [](model::Qso q, const std::function<void(model::Qso&)>& more) {
        more(q);
        return q;
    };
    const auto remote = [](std::string program, std::string code) {
        return model::Reference{std::move(program), std::move(code), model::Side::remote};
    };
    // The contacts overlap on purpose. The sixth, for example, repeats entity 291, mode FM and
    // square FN31 of the fifth in other case, so what is new is its band, for both entity and
    // square, and its state.
    const std::vector<model::Qso> made = {
        contact("20m", "CW", "230", "JO62"),
        contact("20m", "CW", "230", "JO62"),
        contact("40m", "SSB", "230", "jo62qq"),
        contact("", "", "230"),
        contact("2m", "FM", "291", "FN31pr"),
        with(contact("70CM", "fm", "291", "FN31"), [](model::Qso& q) { q.fields["STATE"] = "ct"; }),
        with(contact("6m", "FT8", "291", "FN32"), [](model::Qso& q) { q.fields["STATE"] = "CT"; }),
        with(contact("20m", "CW", "503"), [](model::Qso& q) { q.fields["CQZ"] = "15"; }),
        with(contact("20m", "FT8", "503"), [](model::Qso& q) { q.fields["CQZ"] = "+15"; }),
        with(contact("2m", "FM", "", "JO91"),
             [&](model::Qso& q) {
                 q.references = {remote("POTA", "US-0002"),
                                 remote("pota", "US-0003"),
                                 remote("POTA", "us-0002"),
                                 {"SOTA", "W7/AA-001", model::Side::local}};
             }),
        with(contact("2m", "SSB", "", "JO91"),
             [&](model::Qso& q) {
                 q.references = {remote("POTA", "US-0002"), remote("SOTA", "W7/AA-001")};
             }),
        with(contact("15m", "CW", "230"), [&](model::Qso& q) { q.references = {remote("WWFF", "DLFF-0001")}; }),
    };
    std::vector<SharedView> views;
    // The twelve contacts fall on days 10 to 21, always two digits, so their starts sort in the
    // same order as the list.
    for (std::size_t i = 0; i < made.size(); ++i)
        views.push_back(view_of(made[i], "2024-05-" + std::to_string(10 + i) + "T10:00:00Z"));
    const MarkIndex index = band_mark_table(views);
    WorkedSoFar before;
    for (std::size_t i = 0; i < made.size(); ++i) {
        SCOPED_TRACE(i);
        const Marks draft = reference_band_marks(before, made[i]);
        // A missing entry is read as no marks, matching how the table leaves such contacts out.
        const auto kept = index.marks.find(views[i]->id);
        EXPECT_EQ(kept == index.marks.end() ? Marks{} : kept->second, draft);
        note_worked(before, made[i]);
    }
    // The same keys worked, each held by its first contact.
    EXPECT_EQ(index.worked, plain_table(views).worked);
}

TEST(BandMarkTable, ContactsWithTheSameStartAreTakenInIdOrder) {
    SharedView a = view_of(contact("20m", "CW", "230"), "2024-05-01T10:00:00Z");
    SharedView b = view_of(contact("20m", "CW", "230"), "2024-05-01T10:00:00Z");
    // Ids are random, so the two views are swapped where needed to make a the one with the lower
    // id. Both list orders must then give the mark to a.
    if (b->id < a->id) std::swap(a, b);
    for (const auto& order : {std::vector<SharedView>{a, b}, std::vector<SharedView>{b, a}}) {
        const MarkIndex index = band_mark_table(order);
        // ASSERT rather than EXPECT, as the next line dereferences begin(), which an empty map
        // does not allow.
        ASSERT_EQ(index.marks.size(), 1u);
        EXPECT_EQ(index.marks.begin()->first, a->id);
    }
}

// A log long enough to be read in stretches side by side, its keys written
// in every way that reads alike or apart, with starts alike in their first
// bytes, views without a current contact and a view listed twice.
TEST(BandMarkTable, ALongLogMarksAsOneContactAfterAnother) {
    const std::vector<std::string> bands = {"20m", "20M", "2m", "70CM", "6m", "", "3km", "\xC5\x81m"};
    const std::vector<std::string> modes = {"CW", "cw", "SSB", "FT8", "", "Ft4"};
    // Four of these spellings mean entity 230, while "0", "1000" and "abc" mean none, so keys have
    // to meet or stay apart by value and not by text.
    const std::vector<std::string> entities = {"",    "230", " 230 ", "+230", "0230", "291", "6",  "110",
                                               "291", "0",   "1000",  "abc",  "999",  "1",   "10", "100"};
    const std::vector<std::string> zones = {"", "15", "05", "+40", "41", "0", "x", "4"};
    const std::vector<std::string> states = {"", "ct", "CT", "Ny", "C1", "CTX", " ny ", "TX"};
    // The literal before "B12" is split because a hex escape takes in every hex digit that follows
    // it, and B, 1 and 2 are all hex digits.
    const std::vector<std::string> odd_grids = {"",
                                                "jo62qq",
                                                "JO9",
                                                "\xC3\x85"
                                                "B12",
                                                "AB1\xC5\x81",
                                                " fn31 ",
                                                "FN31pr",
                                                "\xF0\x9F\x93\xA1"};
    const std::vector<std::string> programs = {"POTA", "pota", "WWFF", "DLFF", "SOTA"};
    // The seed is fixed, but the ids are random, so the order among contacts with equal starts
    // changes from run to run. The check still holds, since both tables are built from the same
    // views.
    std::minstd_rand next(84);
    const auto pick = [&](const std::vector<std::string>& texts) { return texts[next() % texts.size()]; };
    std::vector<SharedView> views;
    for (int i = 0; i < 3 * 4096 + 300; ++i) {
        model::Qso q = contact(pick(bands), pick(modes), pick(entities));
        if (next() % 3 == 0) {
            q.gridsquare = pick(odd_grids);
        } else {
            // Each g below 900 spells its own square, in mixed case. For g = 500 the parts are 14,
            // 9, 1 and 0, giving "Oj10".
            const unsigned g = next() % 900;
            q.gridsquare = {static_cast<char>('A' + g % 18), static_cast<char>('a' + g / 18 % 18),
                            static_cast<char>('0' + g / 324), static_cast<char>('0' + g % 10)};
        }
        if (const std::string zone = pick(zones); !zone.empty()) q.fields["CQZ"] = zone;
        if (const std::string state = pick(states); !state.empty()) q.fields["STATE"] = state;
        // Counting up from a random start gives 3, 2 or 1 references for r = 0, 1 or 2, and none
        // for 3 to 6.
        for (unsigned r = next() % 7; r < 3; ++r)
            q.references.push_back({pick(programs), "US-" + std::to_string(next() % 40),
                                    next() % 4 == 0 ? model::Side::local : model::Side::remote});
        // Few distinct seconds, and starts alike in their first 24 bytes.
        std::string start =
            "2024-05-0" + std::to_string(1 + next() % 3) + "T10:0" + std::to_string(next() % 10) + ":00";
        // The fraction puts the differing digit at the 26th byte, so a comparison of only the
        // leading bytes can't tell these starts apart.
        if (next() % 5 == 0) start += ".00000" + std::to_string(next() % 3);
        views.push_back(view_of(std::move(q), start + "Z", next() % 50 == 0, next() % 60 == 0));
    }
    // Two views now occur twice, and the insertion moves everything from position 3 on by one.
    // Both tables are built after this, because holders are positions in the final list.
    views.push_back(views[7]);
    views.insert(views.begin() + 3, views[9000]);

    const MarkIndex index = band_mark_table(views);
    const MarkIndex plain = plain_table(views);
    // Makes sure the comparison has substance: two nearly empty tables would also be equal.
    EXPECT_GT(plain.marks.size(), 1000u);
    EXPECT_EQ(index.marks, plain.marks);
    EXPECT_EQ(index.worked, plain.worked);
}

// The view with the same id, its contact changed or taken to the trash.
SharedView edited(const SharedView& view, const std::function<void(model::Qso&)>& change, bool deleted = false) {
    model::QsoView v = *view;
    v.deleted = deleted;
    // The contact is copied out first, because the change it is read from is replaced below. The
    // id stays the same, so the result stands for the same contact in the list.
    model::Qso q = *v.variants.front().change.contact();
    change(q);
    v.variants.front().change = model::put_change(std::move(q));
    return std::make_shared<const model::QsoView>(std::move(v));
}

// An index extended by changes is the one a full build of the changed list
// gives, or there is none when a change takes a key from its first holder.
TEST(BandMarkTable, AnExtendedIndexEqualsAFullBuildOfTheChangedList) {
    // The first view holds 230 with 20m and CW, the second only 230 on 40m, and the third all keys
    // of 291 and JO91. The cases below depend on who holds what.
    const std::vector<SharedView> base = {
        view_of(contact("20m", "CW", "230"), "2024-05-02T10:00:00Z"),
        view_of(contact("40m", "CW", "230"), "2024-05-03T10:00:00Z"),
        view_of(contact("2m", "FM", "291", "JO91"), "2024-05-04T10:00:00Z"),
        view_of(contact("20m", "CW", "230"), "2024-05-06T10:00:00Z"),  // holds no key
    };
    const auto built = std::make_shared<const MarkIndex>(band_mark_table(base));
    const auto start = [](const char* at) { return [=](model::Qso& q) { q.start_utc = at; }; };
    const auto band = [](const char* b) { return [=](model::Qso& q) { q.band = b; }; };
    struct Case {
        const char* name;
        std::vector<std::pair<std::size_t, SharedView>> put;  // position (the end: added), view
        // True when an extended index is expected, false when the result must be null.
        bool absorbed;
    };
    // Moving the first view to April keeps it first on its keys, so the index can be extended.
    // Moving it to 10 May puts the second view ahead on 230 and CW and the fourth ahead on 20m, so
    // there is no result. Gaining keys is fine, as when the fourth view moves to the front.
    const std::vector<Case> cases = {
        {"a later contact", {{4, view_of(contact("15m", "SSB", "230"), "2024-05-05T10:00:00Z")}}, true},
        {"an earlier contact takes the firsts",
         {{4, view_of(contact("2m", "CW", "230", "JO91"), "2024-05-01T10:00:00Z")}},
         true},
        {"two added, the second before the first",
         {{4, view_of(contact("6m", "FM", "291", "JO91"), "2024-05-08T10:00:00Z")},
          {5, view_of(contact("6m", "FM", "291", "JO91"), "2024-05-07T10:00:00Z")}},
         true},
        {"a contact holding no key edited", {{3, edited(base[3], band("2m"))}}, true},
        {"a contact holding no key moved first", {{3, edited(base[3], start("2024-04-01T10:00:00Z"))}}, true},
        {"a contact holding no key to the trash", {{3, edited(base[3], band("20m"), true)}}, true},
        {"a holder moved earlier", {{0, edited(base[0], start("2024-04-01T10:00:00Z"))}}, true},
        {"a holder moved later", {{0, edited(base[0], start("2024-05-10T10:00:00Z"))}}, false},
        {"a holder changes its band", {{1, edited(base[1], band("15m"))}}, false},
        {"a holder to the trash", {{2, edited(base[2], band("2m"), true)}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<SharedView> now = base;
        std::vector<MarkChange> changes;
        for (const auto& [at, view] : c.put) {
            // The size is compared as the list grows, so a position 5 counts as an addition only
            // after position 4 has been added.
            if (at == now.size()) {
                now.push_back(view);
                changes.push_back({at, nullptr});
            } else {
                // The old view is recorded before it is overwritten; an added contact has none and
                // passes null instead.
                changes.push_back({at, now[at]});
                now[at] = view;
            }
        }
        const auto extended = extended_mark_index(built, now, changes);
        // A null result where an index was expected, or the reverse, ends the whole test,
        // including the cases still to come.
        ASSERT_EQ(extended != nullptr, c.absorbed);
        if (extended) {
            const MarkIndex full = band_mark_table(now);
            EXPECT_EQ(extended->marks, full.marks);
            EXPECT_EQ(extended->worked, full.worked);
        }
    }
    // A change the index does not read keeps the index itself.
    std::vector<SharedView> now = base;
    // This view holds the key for 230 on 40m, yet editing its comment touches no key, start or id.
    // The final check compares shared pointers, so an equal but newly built index would fail.
    now[1] = edited(base[1], [](model::Qso& q) { q.comment = "Łódź"; });
    const std::vector<MarkChange> changes = {{1, base[1]}};
    EXPECT_EQ(extended_mark_index(built, now, changes), built);
}

TEST(BandMarkTable, TheIndexOfACacheRecordIsBuiltOnceAndRebuiltForAnother) {
    auto contacts = std::make_shared<const std::vector<SharedView>>(
        std::vector<SharedView>{view_of(contact("20m", "CW", "230"), "2024-05-01T10:00:00Z")});
    ContactCache first{contacts, nullptr, std::nullopt, 0};
    const auto index = mark_index_of(first);
    // Equal pointers show that the second call returned the same index instead of building
    // another.
    EXPECT_EQ(mark_index_of(first), index);
    EXPECT_EQ(index->marks.size(), 1u);

    // The list is copied before it grows, so the first record keeps its one contact. Entity 231 is
    // new, which makes two marks; an index carried over from the first record would have one.
    auto more = std::make_shared<std::vector<SharedView>>(*contacts);
    more->push_back(view_of(contact("20m", "CW", "231"), "2024-05-02T10:00:00Z"));
    ContactCache second{std::move(more), nullptr, std::nullopt, 0};
    EXPECT_EQ(mark_index_of(second)->marks.size(), 2u);
}

}  // namespace
}  // namespace korvale::contact_cache
