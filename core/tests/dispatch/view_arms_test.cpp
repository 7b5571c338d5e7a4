// The snapshot and the contact list's arms through the request entry.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "dispatch/dispatch.hpp"
#include "logbooks/write.hpp"
#include "model/change.hpp"
#include "store/support/logbook.hpp"
#include "support.hpp"

namespace korvale::dispatch {
namespace {

using namespace requests;
using ViewArms = testing::SessionTest;

TEST_F(ViewArms, SnapshotAnswersEveryMemberAndNotifiesNoOne) {
    const json::Value v = run_request(session(), requests::Snapshot{});
    ASSERT_TRUE(v.is_object());
    // The number of members is pinned here and again in the rename test; a member added to the
    // snapshot changes both. The first and last keys hold the order in place.
    EXPECT_EQ(v.size(), 33u);
    EXPECT_EQ(v.members().front().key, "active_activity");
    EXPECT_EQ(v.members().back().key, "wsjtx");
    EXPECT_EQ(changes(), 0);
}

// An arm that answers nothing is answered with the snapshot taken after it.
TEST_F(ViewArms, AChangeAnsweredWithTheSnapshotShowsItsEffect) {
    RenameLogbook rename;
    rename.name = "Klub";
    const json::Value v = run_request(session(), std::move(rename));
    EXPECT_EQ(v.size(), 33u);
    // The new name is read from the same reply, so the snapshot has to be taken after the rename
    // is written.
    EXPECT_EQ(v.find("logbook")->as_string(), "Klub");
    EXPECT_EQ(changes(), 1);
}

TEST_F(ViewArms, RowsAndMapRowsAreReadOnly) {
    {
        // The contact is written straight to the store and not through a request, so the change
        // count is still 0 when the reads begin. That lets the last expectation show that neither
        // read announces a change.
        store::Store s = open();
        logbooks::write_qso_change(s, new_uuid_v4(), model::put_change(store::testing::sample_qso()), {});
    }
    Rows rows;
    rows.limit = 10;
    const json::Value page = run_request(session(), rows);
    EXPECT_EQ(page.find("total")->as_u64(), 1u);
    EXPECT_EQ(page.find("rows")->size(), 1u);
    EXPECT_EQ(json::to_compact(*page.find("confirmations")), "{}");
    // find gives a null pointer for a missing member, so these two have to be left out of the
    // page, not sent as null.
    EXPECT_EQ(page.find("news"), nullptr);
    EXPECT_EQ(page.find("remembered"), nullptr);

    const json::Value map = run_request(session(), MapRows{});
    EXPECT_EQ(map.find("total")->as_u64(), 1u);
    // The sample contact cannot be placed on the map, and it counts in total as well as in
    // unlocated.
    EXPECT_EQ(map.find("unlocated")->as_u64(), 1u);
    EXPECT_EQ(changes(), 0);
}

}  // namespace
}  // namespace korvale::dispatch
