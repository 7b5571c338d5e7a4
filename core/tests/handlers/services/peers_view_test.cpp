// The peers view of one logbook: empty before there is a collection, and
// the newest contacts that no claim names yet.
#include "handlers/services/peers_view.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "claim/claims.hpp"
#include "claim/support/operators.hpp"
#include "composition/session_services.hpp"
#include "composition/support/session_fixture.hpp"
#include "json/json.hpp"
#include "store/authorize.hpp"
#include "store/support/identity_store.hpp"
#include "store/support/temp_folder.hpp"

namespace korvale::handlers {
namespace {

using testing_support::claims::contact;

using PeersViewTest = testing::SessionTest;

// The folder under the session holds no store, and handle_peers still answers with the default
// view instead of failing. In the JSON the identity is null and every list is present but empty.
TEST_F(PeersViewTest, ALogbookNeverInitialisedShowsTheEmptyView) {
    store::testing::TempFolder dir;
    store::testing::MemoryIdentities identities;
    composition::HandledSession blank(dir.path() / "book", identities.store);
    const PeersView view = handle_peers(blank);
    EXPECT_EQ(view, PeersView{});
    EXPECT_EQ(json::to_compact(json::to_value(view)),
              R"({"claimable":[],"claims":[],"identity":null,"links":[],"outcomes":[],"peer_claims":[],"proofs":[]})");
}

TEST_F(PeersViewTest, TheNewestTwoHundredUnclaimedLiveContactsCanBeClaimed) {
    // The contacts start one minute apart, so a higher index means a newer contact: ids[249]
    // starts at 249 / 60 = 4 hours and 249 % 60 = 9 minutes, the same time as the twin below.
    std::vector<Uuid> ids;
    for (int i = 0; i < 250; ++i)
        ids.push_back(log(contact("Q1AA", "Q2BB", fmt::format("2024-05-01T{:02}:{:02}:00Z", i / 60, i % 60))));
    // Two at the newest time: the lower id first.
    const Uuid twin = log(contact("Q1AA", "Q3CC", "2024-05-01T04:09:00Z"));
    {
        store::Store claimer = open();
        claim::issue_claim(claimer, ids[248], std::nullopt);
    }
    write(ids[247], model::delete_change());
    const PeersView view = handle_peers(session());
    store::Store s = open();
    EXPECT_EQ(view.identity, store::require_context(s).authority);
    ASSERT_EQ(view.claimable.size(), kClaimableLimit);
    // Which of the two ids is lower is not known before the run, so the expected order is worked
    // out here.
    const Uuid first = std::min(twin, ids[249]);
    const Uuid second = std::max(twin, ids[249]);
    EXPECT_EQ(view.claimable[0].qso_id, first);
    EXPECT_EQ(view.claimable[1].qso_id, second);
    EXPECT_EQ(view.claimable[2].qso_id, ids[246]);  // 247 in the trash, 248 claimed
    EXPECT_EQ(view.claimable[2].start_utc, "2024-05-01T04:06:00Z");
    EXPECT_EQ(view.claimable[2].call, "Q2BB");
    EXPECT_EQ(view.claimable[2].band, "20m");
    // Of 251 contacts, one is claimed and one deleted. The twin and ids[249] take two places and
    // ids[246] down to ids[49] the other 198, which makes 200.
    EXPECT_EQ(view.claimable.back().qso_id, ids[49]);
    EXPECT_EQ(view.claims.size(), 1u);
}

}  // namespace
}  // namespace korvale::handlers
