#include "model/facets.hpp"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "json/json.hpp"

namespace korvale::model {
namespace {

using testing::id_of;
using testing::valid_qso;
using testing::view_with;

const Uuid kLive = *parse_uuid("11111111-2222-4333-8444-555555555555");
const Uuid kOther = *parse_uuid("99999999-2222-4333-8444-555555555555");
const std::string kGone = "deadbeef-0000-4000-8000-000000000000";  // a deleted profile

Qso contact(std::string band, std::string mode, std::string profile = "", std::string profile_name = "") {
    Qso q = valid_qso();
    q.band = std::move(band);
    q.mode = std::move(mode);
    if (!profile.empty()) q.fields["APP_KORVALE_ACTIVITY_ID"] = std::move(profile);
    if (!profile_name.empty()) q.fields["APP_KORVALE_ACTIVITY_NAME"] = std::move(profile_name);
    return q;
}

using Counts = std::vector<std::pair<std::string, std::uint64_t>>;
Counts counts(const std::vector<FilterFacet>& facets) {
    Counts out;
    for (const FilterFacet& f : facets) out.emplace_back(f.name, f.count);
    return out;
}

struct Log {
    std::vector<QsoView> views;
    std::vector<WorkProfileName> profiles{{kLive, "Zawody"}, {kOther, "Alpha"}};
    Log() {
        const std::string live = kLive.to_string();
        std::uint8_t n = 0;
        for (Qso q : {contact("20m", "SSB", live, "Old name"), contact("20M", "ssb", live), contact("40m", "ft8"),
                      contact("40m", "FT8"), contact("11m", "FT8", kGone, "Kept on contacts"), contact("27mhz", "CW"),
                      contact("6m", "CW"), contact("", "CW"), contact("submm", "")})
            views.push_back(view_with(++n, put_change(q)));
        views.push_back(view_with(++n, put_change(contact("2m", "FM")), /*deleted=*/true));
        views.push_back(view_with(++n, put_change(contact("2m", "FM")), false, /*conflict=*/true));
        views.push_back(view_with(++n, delete_change()));
    }
};

TEST(FilterFacets, CountsSortsAndLabels) {
    const Log log;
    const FilterFacets f = count_filter_facets(log.views, LogFilter{}, log.profiles);
    // table order, unknown names after submm in byte order; an empty band not counted
    EXPECT_EQ(counts(f.bands), (Counts{{"40m", 2}, {"20m", 2}, {"6m", 1}, {"submm", 1}, {"11m", 1}, {"27mhz", 1}}));
    // largest count first, then by name; case folded together
    EXPECT_EQ(counts(f.modes), (Counts{{"CW", 3}, {"FT8", 3}, {"SSB", 2}}));
    // named profiles first by count, then by label; the empty name last
    // whatever its count; a live profile carries its current name, a deleted
    // one the name written on its contacts
    const std::vector<FilterFacet> activities{{kLive.to_string(), 2, "Zawody"},
                                              {kGone, 1, "Kept on contacts"},
                                              {kOther.to_string(), 0, "Alpha"},
                                              {"", 6, std::nullopt}};
    EXPECT_EQ(f.activities, activities);
}

// The work profile fields are found whatever sorts before them: none, a
// few names, or more names than the short walk from the first field takes.
TEST(FilterFacets, ProfileFoundPastFieldsThatSortBefore) {
    const std::string live = kLive.to_string();
    for (const std::size_t before : {0, 1, 3, 4, 5, 9}) {
        Qso q = contact("20m", "CW", live, "Named here");
        for (std::size_t i = 0; i < before; ++i) q.fields["A" + std::to_string(i)] = "x";
        q.fields["ZZZ"] = "after";
        const std::vector<QsoView> views{view_with(1, put_change(q))};
        const FilterFacets f = count_filter_facets(views, LogFilter{}, {});
        EXPECT_EQ(f.activities, (std::vector<FilterFacet>{{live, 1, "Named here"}})) << before;
    }
}

TEST(FilterFacets, EachFacetIgnoresItsOwnChoice) {
    const Log log;
    LogFilter filter;
    filter.bands = {"20M"};
    const FilterFacets f = count_filter_facets(log.views, filter, log.profiles);
    EXPECT_EQ(counts(f.bands), (Counts{{"40m", 2}, {"20m", 2}, {"6m", 1}, {"submm", 1}, {"11m", 1}, {"27mhz", 1}}));
    EXPECT_EQ(counts(f.modes), (Counts{{"SSB", 2}}));
    EXPECT_EQ(counts(f.activities), (Counts{{kLive.to_string(), 2}, {kOther.to_string(), 0}}));

    filter = {};
    filter.modes = {"cw"};
    filter.activities = {""};
    const FilterFacets g = count_filter_facets(log.views, filter, log.profiles);
    EXPECT_EQ(counts(g.bands), (Counts{{"6m", 1}, {"27mhz", 1}}));
    EXPECT_EQ(counts(g.modes), (Counts{{"CW", 3}, {"FT8", 2}}));
    // equal counts: ordered by label
    EXPECT_EQ(counts(g.activities), (Counts{{kOther.to_string(), 0}, {kLive.to_string(), 0}, {"", 3}}));
}

// What the counter answers for each contact is what the filter's facets
// say of it, so a list need not ask them again.
TEST(FilterFacets, AddTellsWhetherTheFacetsAdmit) {
    const Log log;
    const std::string live = kLive.to_string();
    std::vector<LogFilter> filters(5);
    filters[1].bands = {"20M", "40m"};
    filters[2].modes = {"ft8"};
    filters[3].activities = {live};
    filters[4].bands = {"40m"};
    filters[4].modes = {"FT8", "CW"};
    filters[4].activities = {""};
    for (std::size_t i = 0; i < filters.size(); ++i) {
        FacetCounter counter(filters[i], nullptr);
        const LogFilterMatcher matcher(filters[i]);
        for (const QsoView& v : log.views) {
            const Qso* q = current_qso(v);
            if (q == nullptr) continue;
            EXPECT_EQ(counter.add(*q), matcher.facets_admit(*q)) << i << " " << v.id.to_string();
        }
    }
}

// A profile's label is the one its contact read last carries, though other
// profiles' contacts come between.
TEST(FilterFacets, TheLastLabelReadWins) {
    const std::string live = kLive.to_string();
    std::vector<QsoView> views;
    std::uint8_t n = 0;
    for (const Qso& q : {contact("20m", "CW", live, "First"), contact("20m", "CW", kGone, "Gone"),
                         contact("20m", "CW", live, "Second"), contact("20m", "CW", live)})
        views.push_back(view_with(++n, put_change(q)));
    const FilterFacets f = count_filter_facets(views, LogFilter{}, {});
    EXPECT_EQ(f.activities, (std::vector<FilterFacet>{{live, 3, "Second"}, {kGone, 1, "Gone"}}));
}

TEST(FilterFacets, EmptyLogsAndLogsWithoutProfiles) {
    const FilterFacets none = count_filter_facets(std::vector<QsoView>{}, LogFilter{},
                                                  std::vector<WorkProfileName>{{kLive, "Zawody"}, {kOther, "Alpha"}});
    EXPECT_TRUE(none.bands.empty());
    EXPECT_TRUE(none.modes.empty());
    EXPECT_EQ(none.activities,
              (std::vector<FilterFacet>{{kOther.to_string(), 0, "Alpha"}, {kLive.to_string(), 0, "Zawody"}}));
    EXPECT_TRUE(count_filter_facets(std::vector<QsoView>{}, LogFilter{}, {}).activities.empty());
    // contacts counted under the empty name alone show no profile facet
    const std::vector<QsoView> plain{view_with(1, put_change(contact("20m", "CW")))};
    EXPECT_TRUE(count_filter_facets(plain, LogFilter{}, {}).activities.empty());
    // but a profile named only on contacts does
    const std::vector<QsoView> named{view_with(1, put_change(contact("20m", "CW", kGone)))};
    EXPECT_EQ(counts(count_filter_facets(named, LogFilter{}, {}).activities), (Counts{{kGone, 1}}));
}

TEST(FilterFacets, TrashPageCountsRememberedContents) {
    const Log log;
    std::map<Uuid, Qso> remembered{{id_of(10), contact("2m", "FM")}, {id_of(12), contact("70cm", "FM")}};
    std::vector<SharedView> shared;
    for (const QsoView& v : log.views) shared.push_back(std::make_shared<const QsoView>(v));
    const FilterFacets trash = count_filter_facets(shared, LogFilter{}, {}, &remembered);
    EXPECT_EQ(counts(trash.modes), (Counts{{"CW", 3}, {"FT8", 3}, {"FM", 2}, {"SSB", 2}}));
    EXPECT_EQ(
        counts(trash.bands),
        (Counts{{"40m", 2}, {"20m", 2}, {"6m", 1}, {"2m", 1}, {"70cm", 1}, {"submm", 1}, {"11m", 1}, {"27mhz", 1}}));
    // without the map (the conflicts page, the map) they are skipped
    EXPECT_EQ(counts(count_filter_facets(shared, LogFilter{}, {}).modes), (Counts{{"CW", 3}, {"FT8", 3}, {"SSB", 2}}));
}

TEST(FilterFacets, JsonFormLeavesOutAbsentLabels) {
    EXPECT_EQ(json::write_compact(json::to_value(FilterFacet{"20m", 3, std::nullopt})), R"({"count":3,"name":"20m"})");
    EXPECT_EQ(json::write_compact(json::to_value(FilterFacet{"", 1, "Zawody"})),
              R"({"count":1,"label":"Zawody","name":""})");
}

}  // namespace
}  // namespace korvale::model
