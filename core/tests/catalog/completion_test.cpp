// How much of a catalog a set of held codes, or the references of a log,
// covers.
#include "catalog/completion.hpp"

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalog/support/entries.hpp"
#include "json/json.hpp"
#include "model/change.hpp"
#include "support/error_of.hpp"

namespace korvale::catalog {
namespace {

using testing::entry;

// Four active entries and two retired ones. The first code has spaces and small letters, to show
// that catalog codes are normalised before matching, and two groups are empty.
Catalog parks() {
    return Catalog{"zudererodi/1",
                   "parks",
                   "Parks",
                   "POTA",
                   1,
                   "list",
                   {
                       {" sp-0001 ", "Alpha", "north", false},
                       {"SP-0002", "Beta", "South", false},
                       {"SP-0003", "", "", false},
                       {"SP-0004", "Old", "north", true},
                       {"SP-0005", "Gone", "", true},
                       {"SP-0006", "Gamma", "north", false},
                   }};
}

// Keeps the order, so comparing the result also checks how a list is sorted.
std::vector<std::string> codes(const std::vector<Entry>& entries) {
    std::vector<std::string> out;
    for (const Entry& e : entries) out.push_back(e.code);
    return out;
}

TEST(CatalogCompletion, HeldMissingUnknownRetiredAndGroups) {
    // Catalog codes are trimmed and upper-cased for the match, but held codes are compared as
    // given. Hence SP-0001 finds " sp-0001 ", while "sp-0002" is unknown and SP-0002 stays
    // missing.
    const Completion c = catalog_completion(parks(), {"SP-0001", "SP-0004", "sp-0002", "XX-1", "SP-0006"});
    EXPECT_EQ(c.catalog_id, "parks");
    EXPECT_EQ(c.catalog_name, "Parks");
    EXPECT_EQ(c.source, "list");
    // Six entries less the two retired; held and missing together make up this total, 2 + 2.
    EXPECT_EQ(c.total, 4u);
    // the copy shows the code as the catalog writes it
    EXPECT_EQ(codes(c.held), (std::vector<std::string>{" sp-0001 ", "SP-0006"}));
    EXPECT_EQ(codes(c.missing), (std::vector<std::string>{"SP-0002", "SP-0003"}));
    // a held code in small letters matches nothing; a retired key is known
    EXPECT_EQ(c.unknown, (std::vector<std::string>{"XX-1", "sp-0002"}));
    // A retired entry is listed when its code is held, so SP-0005 does not appear.
    EXPECT_EQ(codes(c.retired), (std::vector<std::string>{"SP-0004"}));
    EXPECT_EQ(c.held_total, 2u);
    EXPECT_EQ(c.missing_total, 2u);
    EXPECT_EQ(c.unknown_total, 2u);
    // capitals sort before small letters; empty groups and retired entries make no row
    EXPECT_EQ(c.groups, (std::vector<GroupCompletion>{{"South", 1, 0}, {"north", 2, 2}}));

    const Completion none = catalog_completion(parks(), {});
    EXPECT_TRUE(none.held.empty());
    EXPECT_EQ(none.missing.size(), 4u);
    EXPECT_TRUE(none.unknown.empty());
    EXPECT_TRUE(none.retired.empty());
    // A code given twice counts once.
    EXPECT_EQ(catalog_completion_for_codes(std::vector<std::string>{"SP-0003", "SP-0003"}, parks()).held_total, 1u);
}

// Builds a view with a single variant, whose put change carries the references. The call signs and
// time are fixed, so the views differ in references, flags and random identifiers.
model::QsoView view_of(std::vector<model::Reference> refs, bool deleted = false, bool conflict = false) {
    model::Qso q;
    q.station_callsign = "SP5ABC";
    q.call = "DL1ABC";
    q.start_utc = "2024-05-01T10:00:00Z";
    q.references = std::move(refs);
    model::QsoView v;
    v.id = new_uuid_v4();
    v.deleted = deleted;
    v.conflict = conflict;
    v.variants.push_back(model::Variant{"head", new_uuid_v4(), model::put_change(std::move(q))});
    return v;
}

TEST(CatalogCompletion, ReferencesOfTheLogOnTheWantedSide) {
    using model::Side;
    // The code X is in the catalog so that a reference wrongly taken in would show up among the
    // held codes.
    Catalog wwff{"zudererodi/1",
                 "wwff",
                 "WWFF",
                 "WWFF",
                 1,
                 "",
                 {entry("SPFF-0001"), entry("DLFF-0002"), entry("XFF-1"), entry("X")}};
    // The first two views count for the family on the remote side: its own name in small letters,
    // and a national program ending in FF. FF, LONGERFF and S-FF do not count as national
    // programs. The last two views, one deleted and one in conflict, add nothing, so XFF-1 is held
    // on the local side alone.
    const std::vector<model::QsoView> views = {
        view_of({{"wwff", "SPFF-0001", Side::remote}}),
        view_of({{"SPFF", "DLFF-0002", Side::remote}}),
        view_of({{"FF", "X", Side::remote}, {"LONGERFF", "X", Side::remote}, {"S-FF", "X", Side::remote}}),
        view_of({{"WWFF", "XFF-1", Side::local}}),
        view_of({{"WWFF", "XFF-1", Side::remote}}, true),
        view_of({{"WWFF", "XFF-1", Side::remote}}, false, true),
    };
    const Completion remote = catalog_completion_for_views(views, "wwff", Side::remote, wwff);
    EXPECT_EQ(codes(remote.held), (std::vector<std::string>{"SPFF-0001", "DLFF-0002"}));
    EXPECT_TRUE(remote.unknown.empty());
    const Completion local = catalog_completion_for_views(views, "WWFF", Side::local, wwff);
    EXPECT_EQ(codes(local.held), (std::vector<std::string>{"XFF-1"}));
    // only the family's own name takes in the national programs
    const Completion spff = catalog_completion_for_views(views, "SPFF", Side::remote, wwff);
    EXPECT_EQ(codes(spff.held), (std::vector<std::string>{"DLFF-0002"}));
}

// Unlike a catalog entry, a completion may carry unknown keys, at the top and inside a group; they
// are skipped and do not come back on writing.
TEST(CompletionJson, ReadsLeniently) {
    using testing_support::read_error_of;
    const std::string full =
        R"({"catalog_id":"c","catalog_name":"C","source":"","total":1,"held":[{"code":"A"}],"missing":[],)"
        R"("unknown":[],"held_total":250,"missing_total":0,"unknown_total":0,"retired":[],)"
        R"("groups":[{"group":"g","total":1,"held":1,"x":0}],"extra":[1]})";
    const Completion c = json::from_text<Completion>(full);
    // The count is taken as stored, not worked out from the list, which holds a single entry here.
    EXPECT_EQ(c.held_total, 250u);
    EXPECT_EQ(json::to_compact(c),
              R"({"catalog_id":"c","catalog_name":"C","source":"","total":1,"held":[{"code":"A"}],"missing":[],)"
              R"("unknown":[],"held_total":250,"missing_total":0,"unknown_total":0,"retired":[],)"
              R"("groups":[{"group":"g","total":1,"held":1}]})");
    // The three counts for held, missing and unknown and the retired list may be absent and then
    // read as zero and empty.
    const Completion bare = json::from_text<Completion>(
        R"({"catalog_id":"c","catalog_name":"C","source":"","total":0,"held":[],"missing":[],"unknown":[],"groups":[]})");
    EXPECT_EQ(bare.held_total, 0u);
    EXPECT_TRUE(bare.retired.empty());
    EXPECT_EQ(read_error_of([] { json::from_text<Completion>(R"({"catalog_id":"c","catalog_name":"C"})"); }),
              "missing field `source`");
    // Leaving a count out is allowed, but an explicit null is refused, so absence and null are not
    // the same.
    EXPECT_EQ(
        read_error_of([] {
            json::from_text<Completion>(
                R"({"catalog_id":"c","catalog_name":"C","source":"","total":0,"held":[],"missing":[],"unknown":[],"held_total":null,"groups":[]})");
        }),
        "invalid type: null, expected usize");
}

}  // namespace
}  // namespace korvale::catalog
