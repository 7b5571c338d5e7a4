// Callbook passwords in a real Secret Service: they are stored, read back
// and removed there, and the logbook's files never hold them. Concurrent
// account changes from two stores of one logbook.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "logbooks/lookup_accounts.hpp"
#include "logbooks/store.hpp"
#include "store/support/fixture_db.hpp"
#include "store/support/identity_store.hpp"
#include "store/support/temp_folder.hpp"
#include "support/error_of.hpp"
#include "support/secret_service.hpp"

namespace korvale::logbooks {
namespace {

struct LookupPasswords : testing_support::SecretServiceTest {};

TEST_F(LookupPasswords, LiveInTheSecretServiceOnly) {
    store::testing::TempFolder dir;
    auto identities = platform::system_identity_store();
    store::Store s = init_store(dir.path(), "shack", true, identities);
    const std::string password = "korvale-lookup-" + new_uuid_v4_text();

    const auto first = set_lookup_account(s, Provider::qrz, "sp5abc", SecretBytes::from_text(password));
    EXPECT_EQ(read_lookup_password(*identities, first).text(), password);
    const auto second = set_lookup_account(s, Provider::qrz, "sp5abc", SecretBytes::from_text(password + "2"));
    EXPECT_EQ(read_lookup_password(*identities, second).text(), password + "2");
    EXPECT_NE(testing_support::error_of([&] { identities->load(first.secret); }), "no error");

    for (const char* file : {"korvale.sqlite3", "korvale.sqlite3-wal"})
        EXPECT_EQ(store::testing::file_bytes(dir.path() / file).find(password), std::string::npos) << file;

    clear_lookup_account(s, std::nullopt);
    EXPECT_NE(testing_support::error_of([&] { identities->load(second.secret); }), "no error");
    // The device's own identity entry goes with the test's folder.
    identities->remove(store::load_identity(s.connection).secret_id);
}

// Two devices' worth of account changes at once, each from its own store:
// the list keeps both providers and no password is left unnamed.
TEST(ConcurrentWriters, LookupAccountChangesDoNotLoseEachOther) {
    store::testing::TempFolder dir;
    store::testing::MemoryIdentities storage;
    init_store(dir.path(), "shack", true, storage.store);
    std::atomic<int> failures{0};
    auto writer = [&](model::Provider provider) {
        try {
            store::Store store = open_store(dir.path(), storage.store);
            for (int i = 0; i < 15; ++i)
                set_lookup_account(store, provider, "op" + std::to_string(i), SecretBytes::from_text("pw"));
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
            ++failures;
        }
    };
    std::thread a(writer, model::Provider::qrz);
    std::thread b(writer, model::Provider::ham_qth);
    a.join();
    b.join();
    EXPECT_EQ(failures.load(), 0);
    store::Store reader = open_store(dir.path(), storage.store);
    const auto accounts = load_lookup_accounts(reader);
    ASSERT_EQ(accounts.size(), 2u);
    EXPECT_EQ(accounts[0].username, "op14");
    EXPECT_EQ(accounts[1].username, "op14");
    // The device's identity entry and the two current passwords.
    EXPECT_EQ(storage.backend->size(), 3u);
}

}  // namespace
}  // namespace korvale::logbooks
