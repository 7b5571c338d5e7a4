// Against a real Secret Service (support/secret_service.hpp).
#include <gtest/gtest.h>

#include "support/error_of.hpp"
#include "support/secret_service.hpp"

#include <cstdlib>
#include <functional>
#include <vector>

#include "platform/secure_storage.hpp"

namespace korvale::platform {
namespace {

using testing_support::error_of;

// The base class is constructed before store's initializer runs, so whatever its constructor
// prepares is in place when the store is made.
struct SecretService : testing_support::SecretServiceTest {
    std::shared_ptr<IdentityStore> store = system_identity_store();
};

TEST_F(SecretService, CreateLoadRemoveRoundTrip) {
    auto id = new_uuid_v4();
    // A zero byte, bytes that are not valid UTF-8, and quotes: a store that kept the secret as
    // text or cut it at the first zero would fail the comparison. With the loop's bytes it is 2006
    // long, and the steps of 7 run through all 256 byte values.
    std::vector<std::uint8_t> secret = {'{', 0x00, 0xff, 0x80, '"', '}'};
    for (int i = 0; i < 2000; ++i) secret.push_back(static_cast<std::uint8_t>(i * 7));

    store->create(id, secret);
    auto loaded = store->load(id);
    EXPECT_EQ(std::vector<std::uint8_t>(loaded.view().begin(), loaded.view().end()), secret);

    const std::uint8_t other[] = {1};
    EXPECT_EQ(error_of([&] { store->create(id, other); }), "identity already exists in secure storage");
    // The refused secret had one byte, so the unchanged size shows that the first one was not
    // overwritten.
    auto again = store->load(id);
    EXPECT_EQ(again.size(), secret.size());

    store->remove(id);
    EXPECT_EQ(error_of([&] { store->load(id); }),
              "identity keys missing from system secure storage; do not reuse this profile; pair a new device with "
              "a replica that can enroll peers");
    // Removing what is already gone counts as done, so a removal can be repeated.
    EXPECT_EQ(error_of([&] { store->remove(id); }), "no error");
}

TEST_F(SecretService, EntriesOfDifferentIdsAreSeparate) {
    auto first = new_uuid_v4();
    auto second = new_uuid_v4();
    const std::uint8_t a[] = {'a'};
    const std::uint8_t b[] = {'b'};
    store->create(first, a);
    store->create(second, b);
    EXPECT_EQ(store->load(first).text(), "a");
    EXPECT_EQ(store->load(second).text(), "b");
    store->remove(first);
    EXPECT_EQ(store->load(second).text(), "b");
    // Removed as well, so the test leaves neither of its entries behind.
    store->remove(second);
}

}  // namespace
}  // namespace korvale::platform
