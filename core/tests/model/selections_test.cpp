/*
 * Checks the functions that pick views, contacts and other records out of lists. The tests on
 * views mainly start from mixed_views(), whose ids 1 to 8 each stand for one case, and compare the
 * ids or pointers that come out. A contact is current when its view is neither deleted nor in
 * conflict and holds a put or a restore, which leaves 1, 2 and 8. Many results point into the
 * input, so the inputs are held in local variables while the results are examined.
 */
#include "model/selections.hpp"

#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures.hpp"

namespace korvale::model {
namespace {

using testing::id_of;
using testing::qso_on;
using testing::view_with;

// One view of each kind that selections must tell apart: a put and a
// restore (current), deleted, in conflict, a delete and a confirm change
// (live but holding no contact), and a live view without variants.
std::vector<QsoView> mixed_views() {
    // Tests index into this list, so id n has to stay at position n - 1. View 8 spells its band
    // 20M to show which functions ignore case and which pass the text on as written.
    std::vector<QsoView> views;
    views.push_back(view_with(1, put_change(qso_on("20m", "2024-05-01T23:59:59Z"))));
    views.push_back(view_with(2, restore_change(qso_on("40m", "2024-05-02T00:00:00Z"))));
    views.push_back(view_with(3, put_change(qso_on("20m")), /*deleted=*/true));
    views.push_back(view_with(4, put_change(qso_on("20m")), false, /*conflict=*/true));
    views.push_back(view_with(5, delete_change()));
    views.push_back(view_with(6, confirm_change(Confirmation{"lotw_rcvd", {}, {}, std::nullopt})));
    QsoView empty;
    empty.id = id_of(7);
    views.push_back(empty);
    views.push_back(view_with(8, put_change(qso_on("20M"))));
    return views;
}

// Copies each view into a new shared object. The returned handles are its only owners, which the
// use_count check below depends on.
std::vector<SharedView> shared(const std::vector<QsoView>& views) {
    std::vector<SharedView> out;
    for (const QsoView& v : views) out.push_back(std::make_shared<const QsoView>(v));
    return out;
}

// Reads the last byte of each id, where id_of puts its number, so expected lists can be small
// integers.
std::vector<std::uint8_t> ids_of(const std::vector<IdQso>& pairs) {
    std::vector<std::uint8_t> out;
    for (const IdQso& p : pairs) out.push_back(p.id->bytes[15]);
    return out;
}

TEST(CurrentViews, OnlyLiveViewsWithPutOrRestore) {
    const auto views = mixed_views();
    const auto sviews = shared(views);
    // Views 3 and 4 drop out as deleted and in conflict, 5 to 7 because they hold no contact.
    EXPECT_EQ(ids_of(current_qsos_with_ids(views)), (std::vector<std::uint8_t>{1, 2, 8}));
    const auto from_shared = current_qsos_with_ids(sviews);
    ASSERT_EQ(ids_of(from_shared), (std::vector<std::uint8_t>{1, 2, 8}));
    // results point into the caller's views, not copies
    EXPECT_EQ(from_shared[0].id, &sviews[0]->id);
    EXPECT_EQ(from_shared[1].qso, sviews[1]->variants[0].change.contact());
    // Bands come back as stored, so 20m and 20M are separate entries.
    EXPECT_EQ(live_contact_bands(views), (std::vector<std::string>{"20m", "40m", "20M"}));
}

TEST(CurrentViews, BandRepeatsKept) {
    const std::vector<QsoView> views{view_with(1, put_change(qso_on("40m"))), view_with(2, put_change(qso_on("40m"))),
                                     view_with(3, put_change(qso_on("40m")))};
    EXPECT_EQ(live_contact_bands(views), (std::vector<std::string>(3, "40m")));
}

TEST(ViewsWithIds, ListOrderAndSharedHandles) {
    const auto sviews = shared(mixed_views());
    EXPECT_TRUE(views_with_ids(sviews, {}).empty());
    // The result follows the order of the view list, not that of the set, and 99, which no view
    // has, is passed over without an error.
    const auto found = views_with_ids(sviews, UuidSet{id_of(4), id_of(99), id_of(1), id_of(3)});
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0], sviews[0]);  // the same object, not a copy
    EXPECT_EQ(found[1], sviews[2]);  // deleted views are not excluded here
    EXPECT_EQ(found[2], sviews[3]);
    // The two owners are the handles in sviews and in found; a copied view would leave the count
    // at 1.
    EXPECT_EQ(sviews[0].use_count(), 2);
}

TEST(QrzKeys, CurrentContactsThenExtrasInIdOrder) {
    const auto views = mixed_views();
    // Cuts the start to its date, so 40m at 2024-05-02T00:00:00Z gives 40m@2024-05-02.
    const auto key = [](const Qso& q) { return q.band + "@" + q.start_utc.substr(0, 10); };
    // std::map orders the extras by id, so 6m under 5 comes before 2m under 9 although it is
    // listed second. Id 5 is also a view holding a delete, and its extra contact is still added.
    std::map<Uuid, Qso> extra{{id_of(9), qso_on("2m")}, {id_of(5), qso_on("6m")}};
    EXPECT_EQ(live_qrz_keys(views, extra, key),
              (std::vector<std::string>{"20m@2024-05-01", "40m@2024-05-02", "20M@2024-05-01", "6m@2024-05-01",
                                        "2m@2024-05-01"}));
    const std::vector<Qso> contacts{qso_on("20m"), qso_on("40m")};
    // With no known keys all contacts come back; once the 20m key is known, only the 40m contact
    // is left.
    EXPECT_EQ(contacts_not_in_keys(contacts, std::set<std::string>{}, key), contacts);
    EXPECT_EQ(contacts_not_in_keys(contacts, std::set<std::string>{"20m@2024-05-01"}, key),
              (std::vector<Qso>{qso_on("40m")}));
}

TEST(CloneViewsOnBand, BandCopiesHoweverTheBandIsWritten) {
    const auto views = mixed_views();
    // Views 1 and 8 match. Views 3 and 4 are on 20m too, but one is deleted and the other in
    // conflict.
    const auto on_20m = clone_views_on_band(views, "20m");
    ASSERT_EQ(on_20m.size(), 2u);
    EXPECT_EQ(on_20m[0], views[0]);
    EXPECT_EQ(on_20m[1].variants[0].change.contact()->band, "20M");
    // The asked band is trimmed and compared without regard to case, but as a whole, so 2 does not
    // match 20m.
    EXPECT_EQ(clone_views_on_band(views, " 20M").size(), 2u);
    EXPECT_TRUE(clone_views_on_band(views, "2").empty());
}

TEST(QsosStartedWith, PrefixOfStart) {
    const auto sviews = shared(mixed_views());
    const auto day = qsos_started_with(sviews, "2024-05-01");
    ASSERT_EQ(day.size(), 2u);
    EXPECT_EQ(day[0], sviews[0]->variants[0].change.contact());
    // An empty prefix matches all the current contacts, 1, 2 and 8, while one longer than the
    // start matches none.
    EXPECT_EQ(qsos_started_with(sviews, "").size(), 3u);
    EXPECT_TRUE(qsos_started_with(sviews, "2024-05-01T23:59:59Z+").empty());
}

TEST(FilterViewsWith, SkipsDeletedAndConflictBeforeAsking) {
    const auto sviews = shared(mixed_views());
    std::vector<std::pair<std::uint8_t, bool>> asked;
    // Notes each call before answering, so the test sees which views were asked about and whether
    // a contact came along. Views 5 to 7 hold none, so the predicate gets a null pointer and must
    // allow for it. Keeping even ids leaves 2, 6 and 8.
    const auto kept = filter_views_with(sviews, [&](const QsoView& v, const Qso* q) {
        asked.emplace_back(v.id.bytes[15], q != nullptr);
        return v.id.bytes[15] % 2 == 0;
    });
    EXPECT_EQ(asked, (std::vector<std::pair<std::uint8_t, bool>>{
                         {1, true}, {2, true}, {5, false}, {6, false}, {7, false}, {8, true}}));
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[0], sviews[1].get());
    EXPECT_EQ(kept[1], sviews[5].get());
}

TEST(QsoStartDates, ValidLeadingDatesWithPositions) {
    // The first ten bytes must form a real, zero-padded date. 30 February fails, 29 February 2024
    // passes as a leap day, and in the last entry the tenth byte is only the first half of a
    // two-byte UTF-8 character.
    const std::vector<Qso> contacts{qso_on("20m", "bad"),
                                    qso_on("20m", "2024-05-01T10:00:00Z"),
                                    qso_on("20m", "2024-5-1T10:00Z"),
                                    qso_on("20m", "2024-02-30T00:00:00Z"),
                                    qso_on("20m", "2024-02-29"),
                                    qso_on("20m", "2024-02-2\xc3\xa9")};
    std::vector<const Qso*> refs;
    for (const Qso& q : contacts) refs.push_back(&q);
    const auto dates = qso_start_dates(refs);
    ASSERT_EQ(dates.size(), 2u);
    EXPECT_EQ(dates[0], (std::pair<Date, std::size_t>{Date{2024, 5, 1}, 1}));
    // The number is the index in the input, not among the results: this is the second date found,
    // yet it carries 4.
    EXPECT_EQ(dates[1], (std::pair<Date, std::size_t>{Date{2024, 2, 29}, 4}));
}

TEST(ConfirmedChannels, ListOrderOfAskedChannels) {
    Qso q = qso_on("20m");
    q.fields["LOTW_QSL_RCVD"] = "Y";
    // LoTW is confirmed by the contact's own field, QRZ by this list of sources; either way is
    // enough.
    const std::vector<std::string> sources{"QRZ"};
    const std::vector<Channel> all{Channel::card, Channel::lotw, Channel::eqsl, Channel::qrz, Channel::qsl_file};
    EXPECT_EQ(confirmed_channels(q, sources, all), (std::vector<Channel>{Channel::lotw, Channel::qrz}));
    EXPECT_TRUE(confirmed_channels(qso_on("20m"), {}, all).empty());
}

TEST(QsosByContestId, OnlyContactsWithAnId) {
    std::vector<Qso> contacts{qso_on("20m"), qso_on("40m"), qso_on("80m")};
    // Ids are trimmed and upper-cased in the result, and one that is blank after trimming counts
    // as none.
    contacts[0].fields["CONTEST_ID"] = " sp-dx ";
    contacts[1].fields["CONTEST_ID"] = " ";
    contacts[2].fields["CONTEST_ID"] = "CQ-WW";
    const auto grouped = qsos_by_contest_id(contacts);
    ASSERT_EQ(grouped.size(), 2u);
    // Groups follow the input and not the alphabet, so SP-DX stands ahead of CQ-WW.
    EXPECT_EQ(grouped[0].first, "SP-DX");
    EXPECT_EQ(grouped[0].second, &contacts[0]);
    EXPECT_EQ(grouped[1].second, &contacts[2]);
}

TEST(LsbBandNames, LowerSidebandBands) {
    // 60m lies between 80m and 40m but is not listed, so a plain cut by wavelength would give the
    // wrong bands.
    EXPECT_EQ(lsb_band_names(), (std::vector<std::string_view>{"2190m", "630m", "560m", "160m", "80m", "40m"}));
}

TEST(SmallListFilters, DevicesPairsTexts) {
    struct Device {
        Uuid id;
    };
    struct Row {
        Device device;
        bool revoked;
    };
    const std::vector<Row> rows{{{id_of(1)}, false}, {{id_of(2)}, true}, {{id_of(3)}, false}};
    // Row 1 is the own device and row 2 is revoked, which leaves row 3. Without an own id, rows 1
    // and 3 both remain.
    const auto others = unrevoked_other_devices<Row>(rows, id_of(1));
    ASSERT_EQ(others.size(), 1u);
    EXPECT_EQ(others[0], &rows[2]);
    EXPECT_EQ(unrevoked_other_devices<Row>(rows, std::nullopt).size(), 2u);

    // Case counts here, unlike for bands: sp5abc does not match SP5ABC.
    const std::vector<TextPair> pairs{{"a", "SP5ABC"}, {"b", "sp5abc"}, {"c", "SP5ABC"}};
    const auto matching = pairs_with_second_text(pairs, "SP5ABC");
    ASSERT_EQ(matching.size(), 2u);
    EXPECT_EQ(matching[1], &pairs[2]);
    EXPECT_TRUE(pairs_with_second_text(pairs, "Sp5abc").empty());

    const std::vector<std::string> texts{"  A ", "", "   ", "B"};
    const auto trimmed = nonempty_trimmed_texts(texts);
    ASSERT_EQ(trimmed, (std::vector<std::string_view>{"A", "B"}));
    // The slice starts after the two leading blanks, so texts has to outlive the result.
    EXPECT_EQ(trimmed[0].data(), texts[0].data() + 2);  // a slice, not a copy
}

struct PresetVersion {
    Uuid id;
    bool deleted = false;
};

TEST(Presets, SkipDeletedAndFindById) {
    const std::map<std::string, PresetVersion> latest{
        {"a", {id_of(1), true}}, {"b", {id_of(2), false}}, {"c", {id_of(3), true}}};
    // The iterator is passed by reference and moves on: the first call steps over a, returns b and
    // stops behind it; the second finds only the deleted c, returns null and stops at the end.
    // Calling until null thus walks the live presets.
    auto it = latest.begin();
    const PresetVersion* live = skip_deleted_presets(it, latest.end());
    ASSERT_NE(live, nullptr);
    EXPECT_EQ(live->id, id_of(2));
    EXPECT_EQ(skip_deleted_presets(it, latest.end()), nullptr);
    EXPECT_EQ(it, latest.end());

    // Two entries share id 2, and the first in list order is returned.
    const std::vector<PresetVersion> list{{id_of(1)}, {id_of(2)}, {id_of(2), true}};
    EXPECT_EQ(find_preset_by_id(std::span<const PresetVersion>(list), id_of(2)), &list[1]);
    EXPECT_EQ(find_preset_by_id(std::span<const PresetVersion>(list), id_of(9)), nullptr);
}

TEST(PurgeTargets, HeadsInOrderAndTheFirstFailureStops) {
    QsoView two = view_with(1, put_change(qso_on("20m")));
    two.variants.push_back(Variant{"second", id_of(200), delete_change()});
    std::vector<std::string> loaded;
    auto load = [&](const std::string& id) {
        // Noted before the throw, so the list includes the failing id and proves that z was never
        // loaded.
        loaded.push_back(id);
        if (id == "missing") throw Error("QSO not found");
        return two;
    };
    const std::vector<std::string> ids{"x", "y"};
    // Targets carry the ids asked for, x and y, although load returns the same view for both. Each
    // lists the heads of both variants in their order.
    EXPECT_EQ(
        collect_purge_targets(std::span<const std::string>(ids), load),
        (std::vector<PurgeTarget>{{"x", {std::string(64, 'a'), "second"}}, {"y", {std::string(64, 'a'), "second"}}}));
    loaded.clear();
    const std::vector<std::string> failing{"x", "missing", "z"};
    EXPECT_EQ(testing::error_of([&] { collect_purge_targets(std::span<const std::string>(failing), load); }),
              "QSO not found");
    EXPECT_EQ(loaded, (std::vector<std::string>{"x", "missing"}));
}

}  // namespace
}  // namespace korvale::model
