#include "projection/chain_heads.hpp"

#include <gtest/gtest.h>

#include "projection/append.hpp"
#include "support/projection_db.hpp"

namespace korvale::projection {
namespace {

using store::EventType;
using testing::Made;

class ChainHeads : public testing::ProjectionDb {
protected:
    void admit(const std::vector<Made>& events) {
        store::Transaction tx(c(), store::Transaction::Kind::immediate);
        append_event(c(), testing::batch_of(events), nullptr);
        tx.commit();
    }
};

// Heads of a chain of three and of a chain of one; a granted device that
// wrote nothing, and one whose grant is gone, have no frontier.
TEST_F(ChainHeads, HeadsAndFrontiers) {
    const std::size_t quiet = add_device(), ungranted = add_device();
    Made a = create(0, new_uuid_v4()), b = create(0, new_uuid_v4()), c3 = create(0, new_uuid_v4()),
         u = create(ungranted, new_uuid_v4());
    admit({a, b, c3, u});
    const Uuid dev = book_.member(0).device.id;
    EXPECT_EQ(latest_device_node(c(), dev), (DeviceHead{dev, 3, c3.digest, b.digest}));
    EXPECT_EQ(latest_device_node(c(), book_.member(quiet).device.id), std::nullopt);
    const Uuid gone = book_.member(ungranted).device.id;
    EXPECT_EQ(latest_device_node(c(), gone), (DeviceHead{gone, 1, u.digest, std::nullopt}));
    c().execute_batch("DELETE FROM grants WHERE id='" + gone.to_string() + "'");
    EXPECT_EQ(device_frontiers(c()), (std::map<Uuid, Frontier>{{dev, Frontier{3, c3.digest}}}));
    c().execute_batch("DELETE FROM grants");
    EXPECT_TRUE(device_frontiers(c()).empty());
}

}  // namespace
}  // namespace korvale::projection
