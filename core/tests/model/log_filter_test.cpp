/*
 * Tests how the log is narrowed to the views that match a filter: text, day, grid, confirmation,
 * new ones, ids, and the facets band, mode and activity. FilterLog holds eight fixed views, and
 * two of the tests compare the ids left over with expected sets. contact_matches_filter applies
 * the whole filter to a view's current contact, variant_matches_filter judges a contact handed to
 * it and leaves the facets out, and filter_rows_views applies the facets alone. A view without a
 * contact fails text, day and grid but passes the facets, which explains many of the expected
 * sets.
 */
#include "model/log_filter.hpp"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/text.hpp"
#include "fixtures.hpp"

namespace korvale::model {
namespace {

using testing::id_of;
using testing::valid_qso;
using testing::view_with;

// In lower case, so that the filter with the same id in upper case shows that case is ignored.
const std::string kProfile = "3f1c2a4e-9b7d-4c1e-8a2b-5d6e7f809a1b";

// Station and operator are both SP5ZZZ, which is no worked call here, so a hit on it can come just
// from the station's own side.
Qso contact(std::string call, std::string band, std::string mode, std::string grid, std::string start) {
    Qso q = valid_qso();
    q.station_callsign = "SP5ZZZ";
    q.operator_ = "SP5ZZZ";
    q.call = std::move(call);
    q.band = std::move(band);
    q.mode = std::move(mode);
    q.gridsquare = std::move(grid);
    q.start_utc = std::move(start);
    return q;
}

// Views numbered by their id's last byte. 4, 5 and 6 hold no current
// contact (trash, conflict, a live confirm change); 4's content would match
// the text queries if it were looked at.
struct FilterLog {
    std::vector<QsoView> views;
    // 4 is new but has no current contact, so a filter on new ones must go by the id.
    std::set<Uuid> new_ones{id_of(2), id_of(4)};
    // 5 has a label but no current contact, and 7 a label but no field that tells of a receipt:
    // both must count as confirmed through the label.
    ConfirmationLabels labels{{id_of(5), {"Plik"}}, {id_of(7), {"QRZ"}}};

    FilterLog() {
        Qso a = contact("SP5XYZ", "20m", "SSB", "JO91", "2024-05-17T23:59:00Z");
        // Station and operator differ in this contact, so "de dl1" finds it by the station and "de
        // sp5zzz" by the operator.
        a.station_callsign = "DL1ABC";
        a.comment = "ŁÓDŹ";
        a.references = {{"POTA", "SP-0001", Side::remote}};
        // The flag must count in lower case and with spaces around it, which makes view 1
        // confirmed without a label.
        a.fields = {{"QSL_RCVD", " y "}, {"APP_KORVALE_ACTIVITY_ID", kProfile}};
        views.push_back(view_with(1, put_change(a)));

        Qso b = contact("OK1AB", "40m", "FT8", "jo91AB44", "2024-06-01T10:00:00Z");
        // NOTE has qsl_rcvd in its value, while view 1 has it as a field name, so the query for it
        // must find this view and not that one. The N does not count as a receipt, and the view
        // stays unconfirmed.
        b.fields = {{"NOTE", "has qsl_rcvd text"}, {"LOTW_QSL_RCVD", "N"}, {"OWNER_CALLSIGN", "SP9OWN"}};
        views.push_back(view_with(2, put_change(b)));

        Qso c = contact("G4ABC", "20M", "CW", "JO9", "2024-06-02T10:00:00Z");
        // An activity field that is present but empty must act like one that is missing.
        c.fields = {{"APP_KORVALE_ACTIVITY_ID", ""}};
        views.push_back(view_with(3, restore_change(c)));

        views.push_back(view_with(4, put_change(a), /*deleted=*/true));
        views.push_back(view_with(5, put_change(a), false, /*conflict=*/true));
        views.push_back(view_with(6, confirm_change(Confirmation{"lotw_rcvd", {}, {}, std::nullopt})));

        views.push_back(view_with(7, put_change(contact("F5AB", "15m", "FT8", "", "2024-07-01T10:00:00Z"))));

        // In UTF-8 ż takes two bytes, the third and fourth of this grid, so a prefix of three
        // bytes such as JO9 ends in the middle of it.
        Qso h = contact("TA1XX", "10m", "SSB", "JOż1", "2024-08-01T10:00:00Z");
        h.comment = "İstanbul";
        views.push_back(view_with(8, put_change(h)));
    }

    // Returns the last id byte of the views that match, which is the view's number as id_of builds
    // it.
    std::set<int> matching(const LogFilter& f) const {
        std::set<int> out;
        for (const QsoView& v : views)
            if (contact_matches_filter(f, v, new_ones, labels)) out.insert(v.id.bytes[15]);
        return out;
    }
};

LogFilter query(std::string q) {
    LogFilter f;
    f.query = std::move(q);
    return f;
}

TEST(LogFilter, EveryRule) {
    const std::set<int> all{1, 2, 3, 4, 5, 6, 7, 8};
    const std::set<int> without_contact{4, 5, 6};
    // Adds the views without a contact to an expected set, since the facets let them through.
    auto with = [](std::set<int> a, const std::set<int>& b) {
        a.insert(b.begin(), b.end());
        return a;
    };
    LogFilter both;
    both.confirmed = both.unconfirmed = true;
    LogFilter unconfirmed, confirmed, only_new, ids, trashed_id, trashed_id_text, day, bad_day, grid, grid_upper,
        grid_short, grid_ascii_only, grid_non_ascii, bands, modes, no_profile, profile_upper;
    unconfirmed.unconfirmed = true;
    confirmed.confirmed = true;
    only_new.only_new = true;
    ids.ids = {id_of(4), id_of(3), id_of(99)};
    trashed_id.ids = {id_of(4)};
    trashed_id_text = query("sp5xyz");
    // Both conditions must hold: the id lets view 4 through, but the text has no current contact
    // to look in.
    trashed_id_text.ids = {id_of(4)};
    day.day = "2024-05-17";
    bad_day.day = "2024-5-17";
    grid.grid = "jo91";
    grid_upper.grid = "JO91AB";
    grid_short.grid = "JO9";
    grid_ascii_only.grid = "JOŻ";  // ż and Ż differ under ASCII-insensitive equality
    grid_non_ascii.grid = "joż";
    bands.bands = {"20M"};
    modes.modes = {"ft8"};
    no_profile.activities = {""};
    profile_upper.activities = {text::ascii_upper(kProfile)};

    // Two rows traced: "z" is found in the Z that ends start_utc, so the five views with a contact
    // pass and 4, 5 and 6 fail. Band 20M matches views 1 (20m) and 3 (20M), and 4, 5 and 6 join
    // them because they have no band to compare.
    const struct {
        const char* name;
        LogFilter filter;
        std::set<int> expected;
    } cases[] = {
        {"empty filter: every view", {}, all},
        {"a query of spaces sets no condition", query(" \t\u3000 "), all},
        {"query trimmed, searched in the worked call", query(" sp5x "), {1}},
        {"the own callsigns are not searched", query("sp5zzz"), {}},
        {"nor the station callsign alone", query("dl1"), {}},
        {"nor the owner's", query("sp9own"), {}},
        {"\"de\" asks for them, and them alone", query(" De  sp5zzz "), {1, 2, 3, 7, 8}},
        {"the station callsign", query("de dl1"), {1}},
        {"the owner's", query("de\tSP9OWN"), {2}},
        {"not the worked call", query("de sp5x"), {}},
        {"\"de\" alone is plain text", query("de"), {}},
        {"field names are not searched, values are", query("qsl_rcvd"), {2}},
        {"references as program:code", query("pota:sp"), {1}},
        {"start_utc is searched", query("2024-05"), {1}},
        {"full Unicode lower case", query("Łódź"), {1}},
        {"İ lower-cases to i and a combining dot", query("İSTANBUL"), {8}},
        {"so plain i does not find it", query("istanbul"), {}},
        {"band and mode are searched", query("ft8"), {2, 7}},
        {"no contact fails any text", query("z"), {1, 2, 3, 7, 8}},
        {"unconfirmed: no label, a contact, nothing received", unconfirmed, {2, 3, 8}},
        {"confirmed: own fields or a label, also without contact", confirmed, {1, 5, 7}},
        {"confirmed and unconfirmed together: nothing", both, {}},
        {"only new: by id alone", only_new, {2, 4}},
        {"ids: by id alone, unknown ids ignored", ids, {3, 4}},
        {"a trashed view passes its id", trashed_id, {4}},
        {"and fails once there is text", trashed_id_text, {}},
        {"day is a start_utc prefix", day, {1}},
        {"day is compared as written", bad_day, {}},
        {"grid prefix, ASCII case ignored", grid, {1, 2}},
        {"grid longer than the prefix", grid_upper, {2}},
        {"a prefix ends on a character boundary", grid_short, {1, 2, 3}},
        {"non-ASCII letters keep their case", grid_ascii_only, {}},
        {"non-ASCII prefix matching exactly", grid_non_ascii, {8}},
        {"bands ignore ASCII case; views without contact skip facets", bands, with({1, 3}, without_contact)},
        {"modes ignore ASCII case", modes, with({2, 7}, without_contact)},
        {"an empty activity: no field or an empty one", no_profile, with({2, 3, 7, 8}, without_contact)},
        {"a profile id in upper case", profile_upper, with({1}, without_contact)},
    };
    const FilterLog log;
    for (const auto& c : cases) EXPECT_EQ(log.matching(c.filter), c.expected) << c.name;
}

TEST(LogFilter, TheKeptTextAnswersAsTheContactDoes) {
    // Every query of the table above, and the own callsigns' texts cut at
    // their edges, judged once on the contact and once on its kept text.
    const FilterLog log;
    // The pairs with and without "de" matter: the table above expects "sp5zzz" to miss and "de
    // sp5zzz" to hit, so the kept text must not let own callsigns into the plain search. "de zzz"
    // asks for the tail of SP5ZZZ.
    const char* queries[] = {"sp5zzz",  "de sp5zzz", "dl1",      "de dl1", "de sp9own", "sp9own", "sp5x", "de sp5x",
                             "pota:sp", "Łódź",      "İSTANBUL", "ft8",    "z",         "de z",   "de o", "de zzz"};
    for (const char* text : queries) {
        const LogFilterMatcher m(query(text));
        for (const QsoView& v : log.views) {
            const Qso* q = current_qso(v);
            // Views 4, 5 and 6 have no contact to make a text from.
            if (q == nullptr) continue;
            const std::string kept = searched_text(*q);
            // The expected value is the matcher's own answer without the kept text, so this shows
            // that the two agree; which answer is right is settled by the table above.
            EXPECT_EQ(m.text_matches(q, &kept), m.text_matches(q)) << text << " on view " << int(v.id.bytes[15]);
        }
    }
}

TEST(LogFilter, JudgesTheContactGivenForAView) {
    // the trash page judges a trashed view by its remembered content
    const FilterLog log;
    // Index 3 is view 4, the deleted one; the remembered content is that of view 1, with the
    // worked call SP5XYZ.
    const QsoView& trashed = log.views[3];
    const Qso& remembered = *log.views[0].variants[0].change.contact();
    const LogFilter f = query("sp5xyz");
    EXPECT_TRUE(variant_matches_filter(f, trashed, &remembered, log.new_ones, log.labels));
    // With no contact given the text has nothing to match, although the trashed view still carries
    // one in its variant.
    EXPECT_FALSE(variant_matches_filter(f, trashed, nullptr, log.new_ones, log.labels));
    // facets are not part of it
    LogFilter bands = f;
    // The contact is on 20m, so this facet would refuse it if it were applied.
    bands.bands = {"40m"};
    EXPECT_TRUE(variant_matches_filter(bands, trashed, &remembered, log.new_ones, log.labels));
    // the new ones may be the keys of any ordered map
    const std::map<Uuid, int> marks{{id_of(1), 1}};
    LogFilter only_new;
    only_new.only_new = true;
    EXPECT_TRUE(LogFilterMatcher(only_new).contact_matches(log.views[0], marks, log.labels));
    EXPECT_FALSE(LogFilterMatcher(only_new).contact_matches(log.views[1], marks, log.labels));
}

TEST(RowsFilter, FacetsOnCurrentOrGivenContacts) {
    const FilterLog log;
    std::vector<SharedView> views;
    for (const QsoView& v : log.views) views.push_back(std::make_shared<const QsoView>(v));
    // Given for view 4 alone, with 40m and CW in place of the 20m and SSB in its variant, so the
    // result tells which contact was judged.
    std::map<Uuid, Qso> remembered{{id_of(4), contact("X", "40m", "CW", "", "2024-01-01T00:00:00Z")}};
    auto kept = [&](std::vector<std::string> bands, std::vector<std::string> modes, std::vector<std::string> activities,
                    const std::map<Uuid, Qso>& given) {
        std::set<int> out;
        for (const SharedView& v : filter_rows_views(views, bands, modes, activities, given)) {
            // Shared pointers compare by address, so a view copied into a new handle would not be
            // found.
            EXPECT_NE(std::find(views.begin(), views.end(), v), views.end()) << "a shared handle, not a copy";
            out.insert(v->id.bytes[15]);
        }
        return out;
    };
    EXPECT_EQ(kept({}, {}, {}, {}), (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    // views without a contact of their own or a given one stay whatever the facets say
    EXPECT_EQ(kept({"20M"}, {}, {}, {}), (std::set<int>{1, 3, 4, 5, 6}));
    // View 4 now has a contact to judge, and its 40m fails the facet; 5 and 6 still have none and
    // stay.
    EXPECT_EQ(kept({"20M"}, {}, {}, remembered), (std::set<int>{1, 3, 5, 6}));
    // The facets must hold together: view 2 is on 40m but in FT8 and drops out, while view 4 meets
    // both.
    EXPECT_EQ(kept({"40M"}, {"cw"}, {}, remembered), (std::set<int>{4, 5, 6}));
    // Views 2, 7 and 8 have no activity field and 3 has an empty one; view 1 names a profile and
    // is the one left out.
    EXPECT_EQ(kept({}, {}, {""}, {}), (std::set<int>{2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(kept({}, {}, {kProfile}, {}), (std::set<int>{1, 4, 5, 6}));
}

}  // namespace
}  // namespace korvale::model
