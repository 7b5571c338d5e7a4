// Callbook passwords in a real Secret Service: they are stored, read back
// and removed there, and the logbook's files never hold them.
#include <gtest/gtest.h>

#include "logbooks/lookup_accounts.hpp"
#include "logbooks/store.hpp"
#include "store/support/fixture_db.hpp"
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

}  // namespace
}  // namespace korvale::logbooks
