/*
 * Runs the identity store over a backend in memory whose switches make it locked, unable to write
 * or unable to erase, and at the end over the real backend with a bus address that leads nowhere.
 * The fixture keeps its own pointer to the backend it gives the store, so a test can cause a
 * failure underneath and then count what was left there. Failures are told apart by their exact
 * texts, so a changed message has to be changed here too.
 */
#include "platform/secure_storage.hpp"

#include <gtest/gtest.h>

#include "support/error_of.hpp"

#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include "base/messages.hpp"

namespace korvale::platform {
namespace {

using testing_support::error_of;

constexpr std::string_view kMissing =
    "identity keys missing from system secure storage; do not reuse this profile; pair a new device with a "
    "replica that can enroll peers";
// Must not be confused with kMissing, as the advice differs: a locked store can be unlocked and
// asked again, while missing keys call for pairing a new device.
constexpr std::string_view kUnavailable = "secure storage unavailable; unlock the system credential store";

// Only the last byte varies, which gives distinct but fixed ids whose entry names can be written
// out in a test.
Uuid id(std::uint8_t last) {
    Uuid u;
    u.bytes = {0x3f, 0x2b, 0x41, 0x0c, 0x9a, 0x1d, 0x4e, 0x8f, 0xb2, 0x11, 0x00, 0x00, 0x00, 0x00, 0x00, last};
    return u;
}

// The store is made from backend and lock, so it must stay declared after them. Each test gets a
// new set, so neither a stored entry nor a poisoned lock reaches the next one.
struct SecureStorage : testing::Test {
    std::shared_ptr<MemoryCredentialBackend> backend = std::make_shared<MemoryCredentialBackend>();
    std::shared_ptr<SecureStorageLock> lock =
        std::make_shared<SecureStorageLock>(std::string("secure storage lock failed"));
    std::shared_ptr<IdentityStore> store = make_identity_store(backend, lock);
};

TEST_F(SecureStorage, EntryIsNamedByTheIdAndService) {
    auto entry = identity_entry(id(1));
    EXPECT_EQ(entry.user, "3f2b410c-9a1d-4e8f-b211-000000000001");
    EXPECT_EQ(entry.target, "3f2b410c-9a1d-4e8f-b211-000000000001.org.korvale.identity");
    // 36 characters for the id, one dot, and 20 for the service name.
    EXPECT_EQ(entry.target.size(), 57u);
    EXPECT_NE(identity_entry(id(2)).target, entry.target);
}

TEST_F(SecureStorage, KeepsExactBytesAndNeverOverwrites) {
    // The zero bytes at both ends would be lost if the secret were handled as a C string.
    const std::uint8_t original[] = {0x00, 0xff, 0x7b, 0x22, 0x00};
    const std::uint8_t other[] = {0x01};
    store->create(id(1), original);
    EXPECT_EQ(error_of([&] { store->create(id(1), other); }), "identity already exists in secure storage");
    // 2561 bytes are also over the size limit, but the entry that already exists is what gets
    // reported.
    EXPECT_EQ(error_of([&] { store->create(id(1), std::vector<std::uint8_t>(2561, 0x41)); }),
              "identity already exists in secure storage");
    auto loaded = store->load(id(1));
    EXPECT_EQ(std::vector<std::uint8_t>(loaded.view().begin(), loaded.view().end()),
              std::vector<std::uint8_t>(std::begin(original), std::end(original)));
    EXPECT_EQ(error_of([&] { store->load(id(2)); }), kMissing);
}

TEST_F(SecureStorage, RemoveOfAMissingEntrySucceeds) {
    const std::uint8_t secret[] = {1, 2, 3};
    store->create(id(1), secret);
    store->remove(id(1));
    // Asked of the backend itself, so an entry that the store merely stopped showing would be
    // noticed.
    EXPECT_EQ(backend->size(), 0u);
    EXPECT_EQ(error_of([&] { store->remove(id(1)); }), "no error");
    EXPECT_EQ(error_of([&] { store->load(id(1)); }), kMissing);
}

TEST_F(SecureStorage, FailuresAreToldApartAndWriteNothing) {
    const std::uint8_t secret[] = {1, 2, 3};
    struct Case {
        const char* name;
        // Held as functions so that they run inside the loop, after the switches are reset, and
        // not while the table is built.
        std::function<void()> inject;
        std::function<void()> operation;
        std::string error;
    } cases[] = {
        {"load while locked", [&] { backend->set_unavailable(true); }, [&] { store->load(id(1)); },
         std::string(kUnavailable)},
        {"create while locked", [&] { backend->set_unavailable(true); }, [&] { store->create(id(1), secret); },
         std::string(kUnavailable)},
        {"create that cannot write", [&] { backend->set_write_fails(true); }, [&] { store->create(id(1), secret); },
         "cannot save identity in system secure storage; no plaintext fallback"},
        {"remove that fails", [&] { backend->set_erase_fails(true); }, [&] { store->remove(id(1)); },
         "cannot remove identity from system secure storage"},
        {"create over the size limit", [] {}, [&] { store->create(id(1), std::vector<std::uint8_t>(2561, 0x41)); },
         "cannot save identity in system secure storage; no plaintext fallback"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one backend, so the switches are cleared first; otherwise the lock set by
        // the first row would decide the result of the later ones.
        backend->set_unavailable(false);
        backend->set_write_fails(false);
        backend->set_erase_fails(false);
        c.inject();
        EXPECT_EQ(error_of(c.operation), c.error);
        // A failed create must not leave an entry behind, not even a partial one.
        EXPECT_EQ(backend->size(), 0u);
    }
    backend->set_erase_fails(false);
    // The largest size accepted, one byte below the 2561 refused above.
    store->create(id(1), std::vector<std::uint8_t>(2560, 0x41));
    EXPECT_EQ(backend->size(), 1u);
}

TEST_F(SecureStorage, ErrorsNeverCarryTheSecret) {
    const std::string secret = "sekret-haslo-1234";
    backend->set_write_fails(true);
    try {
        store->create(id(1), as_bytes(secret));
        // FAIL records the failure and returns from the test, so a create that succeeds does not
        // pass unnoticed.
        FAIL() << "create succeeded";
    } catch (const Error& e) {
        EXPECT_EQ(e.full_text().find(secret), std::string::npos) << e.full_text();
    }
}

TEST_F(SecureStorage, AnOperationThatCrashesPoisonsTheLock) {
    const std::uint8_t secret[] = {1};
    store->create(id(1), secret);
    // The crash happens inside a store operation, and its own text comes out once. After that the
    // lock refuses each call, a remove as well as a load, though the entry was stored before the
    // crash.
    backend->throw_on_next_operation();
    EXPECT_EQ(error_of([&] { store->load(id(1)); }), "credential store crashed");
    EXPECT_EQ(error_of([&] { store->load(id(1)); }), "secure storage lock failed");
    EXPECT_EQ(error_of([&] { store->remove(id(1)); }), "secure storage lock failed");
}

TEST_F(SecureStorage, ConcurrentCreatesOfOneIdLeaveOneWinner) {
    std::vector<std::thread> threads;
    std::atomic<int> created{0};
    // Eight threads try to store different secrets under one id. Looking for an entry and writing
    // it have to be one step under the lock; if two threads could both find the id free, created
    // would go above 1.
    for (std::uint8_t i = 0; i < 8; ++i) {
        // The loop changes i while the threads run, so each takes a copy. The rest may be captured
        // by reference because the threads are joined before the test ends.
        threads.emplace_back([&, i] {
            const std::uint8_t secret[] = {i};
            try {
                store->create(id(1), secret);
                ++created;
            } catch (const Error&) {
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(created.load(), 1);
}

TEST_F(SecureStorage, AccountPasswordsMustBeUtf8InBothLanguages) {
    // 0xc5 0x82 is the two-byte UTF-8 form of one letter; the damaged text ends after the first of
    // the two.
    const std::uint8_t good[] = {'h', 0xc5, 0x82, 'o'};
    const std::uint8_t damaged[] = {'h', 0xc5};
    // Both are accepted, since create takes plain bytes; the damage is found only when
    // load_secret_text reads them as text.
    store->create(id(1), good);
    store->create(id(2), damaged);
    EXPECT_EQ(load_secret_text(*store, id(1)).text(), "h\xc5\x82o");
    // The language is one setting for the whole process, so the old one is put back at the end for
    // the tests that follow.
    auto previous = message_language();
    set_message_language(1);
    EXPECT_EQ(error_of([&] { load_secret_text(*store, id(2)); }), "the password in the keychain is damaged");
    set_message_language(0);
    EXPECT_EQ(error_of([&] { load_secret_text(*store, id(2)); }), "hasło w magazynie kluczy jest uszkodzone");
    set_message_language(previous);
}

}  // namespace
}  // namespace korvale::platform

namespace korvale::platform {
namespace {

// The real backend with no Secret Service to reach: told apart from a
// missing entry, and nothing is written anywhere else instead.
TEST(SecretServiceBackend, UnreachableServiceIsUnavailableNotMissing) {
    const char* saved = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // The value is copied because setenv may invalidate what getenv returned; from then on saved
    // only tells whether the variable was set at all.
    const std::string previous = saved ? saved : "";
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/korvale-test-bus", 1);
    auto store = make_identity_store(secret_service_backend(),
                                     std::make_shared<SecureStorageLock>(std::string("secure storage lock failed")));
    const std::uint8_t secret[] = {1, 2, 3};
    const auto id = new_uuid_v4();
    EXPECT_EQ(testing_support::error_of([&] { store->load(id); }), kUnavailable);
    EXPECT_EQ(testing_support::error_of([&] { store->create(id, secret); }), kUnavailable);
    // remove answers with its own text and not kUnavailable. Unlike a missing entry, a service
    // that cannot be reached is not counted as a successful removal.
    EXPECT_EQ(testing_support::error_of([&] { store->remove(id); }),
              "cannot remove identity from system secure storage");
    // A failed EXPECT does not leave the test, so the variable is put back even when a check above
    // did not hold.
    if (saved)
        ::setenv("DBUS_SESSION_BUS_ADDRESS", previous.c_str(), 1);
    else
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

}  // namespace
}  // namespace korvale::platform
