// The statistics request through the request entry, on a real logbook.
#include <gtest/gtest.h>

#include <string>

#include "dispatch/dispatch.hpp"
#include "dispatch/support.hpp"
#include "logbooks/write.hpp"
#include "model/change.hpp"
#include "store/presets.hpp"
#include "store/support/logbook.hpp"

namespace korvale::dispatch {
namespace {

using namespace requests;
using StatisticsArm = testing::SessionTest;

// Contacts are written directly to the store and the statistics are then asked for through the
// entry, so the count of notifications at the end belongs to the requests alone.
TEST_F(StatisticsArm, CountsTheCachedContactsWithTheStationLocatorAndNotifiesNoOne) {
    const json::Value empty = run_request(session(), Statistics{});
    EXPECT_EQ(empty.find("qsos")->as_u64(), 0u);
    EXPECT_EQ(json::to_compact(*empty.find("dxcc")), "{}");
    {
        store::Store s = open();
        model::Qso vhf = store::testing::sample_qso();
        vhf.band = "2m";
        vhf.mode = "FM";
        vhf.gridsquare = "KO02";
        vhf.fields["DXCC"] = "269";
        logbooks::write_qso_change(s, new_uuid_v4(), model::put_change(vhf), {});
        logbooks::write_qso_change(s, new_uuid_v4(), model::put_change(store::testing::sample_qso(1)), {});
        model::Operating op;
        op.station_callsign = "SP5ABC";
        // The distance is measured from this stored locator. The centre of JO91 is 51.5 N 19 E and
        // that of KO02 is 52.5 N 21 E, about 176 km apart, the "km" expected below.
        op.my_gridsquare = "JO91";
        store::save_operating(s.connection, op);
    }
    const json::Value all = run_request(session(), Statistics{});
    ASSERT_TRUE(all.is_object());
    EXPECT_EQ(all.size(), 11u);
    EXPECT_EQ(all.members().front().key, "bands");
    EXPECT_EQ(all.members().back().key, "years_on_air");
    EXPECT_EQ(all.find("qsos")->as_u64(), 2u);
    EXPECT_EQ(json::to_compact(*all.find("vhf")),
              R"([{"band":"2m","odx":{"call":"DL1XYZ","gridsquare":"KO02","km":176,)"
              R"("start_utc":"2024-05-01T10:00:00Z"},"squares":1}])");
    // The second contact counts in "qsos" but adds no entry here or under "vhf".
    EXPECT_EQ(json::to_compact(*all.find("dxcc")), R"({"269":{"2m":"worked"}})");

    // The first contact was moved to 2m, so the filter leaves just the second.
    Statistics on_40m;
    on_40m.filter.bands = {"40m"};
    EXPECT_EQ(run_request(session(), on_40m).find("qsos")->as_u64(), 1u);
    EXPECT_EQ(changes(), 0);
}

}  // namespace
}  // namespace korvale::dispatch
