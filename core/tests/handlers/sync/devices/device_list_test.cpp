/*
 * Checks that pending_count adds up, device by device, how far the local counter exceeds the
 * confirmed one; a device absent from the confirmed vector counts in full: 3 + 0 + 4 = 7.
 */
#include "handlers/sync/devices/device_list.hpp"

#include <gtest/gtest.h>

#include <map>

namespace korvale::handlers {
namespace {

TEST(PendingCount, SumsWhatTheConfirmedVectorLacks) {
    const Uuid a = new_uuid_v4(), b = new_uuid_v4(), c = new_uuid_v4();
    const std::map<Uuid, store::Frontier> local{{a, {10, ""}}, {b, {3, ""}}, {c, {4, ""}}};
    store::KnowledgeVector confirmed;
    confirmed.devices[a] = {7, ""};  // 3 behind
    confirmed.devices[b] = {5, ""};  // ahead: counts 0
    EXPECT_EQ(pending_count(local, confirmed), 3u + 0u + 4u);
}

}  // namespace
}  // namespace korvale::handlers
