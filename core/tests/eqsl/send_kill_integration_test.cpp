// A back end killed in the middle of sending contacts to eQSL: what eQSL
// took before the kill is not marked, every contact still waits, and the
// next send completes them, eQSL counting the ones it holds as duplicates.
// Runs in the Secret Service (the sending process reads the password from
// there); nothing the sender wrote or printed holds the password.
#include <gtest/gtest.h>

#include "eqsl/accounts.hpp"
#include "eqsl/pending.hpp"
#include "eqsl/send.hpp"
#include "logbooks/store.hpp"
#include "logbooks/view_queries.hpp"
#include "logbooks/write.hpp"
#include "platform/secure_storage.hpp"
#include "store/support/logbook.hpp"
#include "store/support/temp_folder.hpp"
#include "support/english.hpp"
#include "support/eventually.hpp"
#include "support/fake_eqsl.hpp"
#include "support/paths.hpp"
#include "support/peer_process.hpp"

namespace korvale::eqsl {
namespace {

using namespace std::chrono_literals;
using testing_support::FakeEqsl;
using testing_support::PeerProcess;
using testing_support::TestAuthority;

const std::string kSendPassword = "Kill & Send/Pass";
constexpr int kContacts = 120;

TEST(EqslSendKilled, NothingIsMarkedAndTheNextSendCompletesTheLog) {
    store::testing::TempFolder dir;
    const auto folder = dir.path() / "book";
    store::Store s = logbooks::init_store(folder, "shack", true, platform::system_identity_store());
    TestAuthority ca;
    FakeEqsl fake(ca);
    fake.add_account("SP5ABC", kSendPassword);
    set_eqsl(s, "SP5ABC", SecretBytes::from_text(kSendPassword), "Home");
    for (int i = 0; i < kContacts; ++i) {
        model::Qso q = store::testing::sample_qso(i);
        q.start_utc = fmt::format("2024-05-{:02}T10:{:02}:00Z", 1 + i / 60, i % 60);
        logbooks::write_qso_change(s, new_uuid_v4(), model::put_change(q), {});
    }

    fake.set_switches({.slow = 300ms});
    std::size_t taken = 0;
    std::string printed;
    {
        PeerProcess sender(testing_support::built_program(KORVALE_EQSL_SEND_PEER),
                           {folder.string(), fake.origin(), ca.ca_file()});
        printed = sender.line();
        ASSERT_EQ(printed, "sending");
        ASSERT_TRUE(testing_support::eventually([&] { return fake.taken("SP5ABC").size() >= 50; }));
        sender.kill();
        const auto ended = sender.end();
        EXPECT_TRUE(ended.killed);
        printed += ended.last;
        taken = fake.taken("SP5ABC").size();
    }
    ASSERT_GE(taken, 50u);
    ASSERT_LT(taken, static_cast<std::size_t>(kContacts));
    fake.set_switches({});

    // eQSL holds some, yet none is marked: all of them still wait.
    EXPECT_EQ(eqsl_waiting(s), (EqslWaiting{kContacts, 0}));
    for (const model::QsoView& v : logbooks::current_qso_views(s))
        EXPECT_FALSE(v.variants.front().change.contact()->fields.contains("EQSL_QSL_SENT"));

    const auto result = eqsl_send(s, eqsl_service(http::curl_client_trusting(ca.ca_file()), fake.origin()),
                                  std::nullopt, "2024-07-01", {});
    EXPECT_EQ(result.added, kContacts - taken);
    EXPECT_EQ(result.duplicates, taken);
    EXPECT_TRUE(result.rejected.empty());
    EXPECT_EQ(fake.taken("SP5ABC").size(), static_cast<std::size_t>(kContacts));
    EXPECT_EQ(eqsl_waiting(s), (EqslWaiting{0, 0}));

    for (const std::string& form : {kSendPassword, std::string("Kill+%26+Send%2FPass")}) {
        EXPECT_EQ(printed.find(form), std::string::npos);
        EXPECT_EQ(testing::all_files(folder).find(form), std::string::npos);
    }
    clear_eqsl(s, "SP5ABC");
}

}  // namespace
}  // namespace korvale::eqsl
