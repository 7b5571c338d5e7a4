// lotw_receive through the request entry, the production report service
// pointed at the fake LoTW: the answer reaches the front end and is kept,
// exactly so, as the review report.
#include <gtest/gtest.h>

#include "contact_cache/contact_cache.hpp"
#include "dispatch/dispatch.hpp"
#include "dispatch/support.hpp"
#include "lotw/accounts.hpp"
#include "store/meta_keys.hpp"
#include "store/rows.hpp"
#include "store/support/errors.hpp"
#include "support/fake_lotw.hpp"
#include "support/scoped_env.hpp"

namespace korvale::dispatch {
namespace {

using store::testing::error_of;
using testing_support::FakeLotw;
using testing_support::FakeLotwQsl;
using testing_support::ScopedEnv;
using testing_support::TestAuthority;

class LotwReceiveArm : public testing::SessionTest {
protected:
    json::Value run(requests::Request request) { return run_request(session(), std::move(request)); }
    void add_account(const std::string& login, const std::string& password) {
        store::Store s = open();
        const Uuid secret = new_uuid_v4();
        identities_.store->create(secret, as_bytes(password));
        lotw::Accounts accounts = lotw::load_lotw_accounts(s.connection);
        accounts[login] = {secret, ""};
        store::put_meta(s.connection, store::meta_key::lotw_accounts, accounts);
    }
    // A contact of Q5ABC with Q1ABC, the account on both sides, and the
    // service's confirmation of each call given.
    void log_contact_confirmed_for(std::initializer_list<const char*> calls) {
        model::Qso q;
        q.station_callsign = q.operator_ = "Q5ABC";
        q.call = "Q1ABC";
        q.start_utc = "2024-05-01T12:00:00Z";
        q.band = "20m";
        q.mode = "CW";
        log(q);
        add_account("Q5ABC", "pw");
        lotw_.add_account("Q5ABC", "pw");
        for (const char* call : calls)
            lotw_.add("Q5ABC", FakeLotwQsl{.call = call,
                                           .band = "20M",
                                           .mode = "CW",
                                           .qso_date = "20240501",
                                           .time_on = "1200",
                                           .qslrdate = "20240502",
                                           .rxqsl = "2024-05-02 11:22:33"});
    }
    TestAuthority ca_;
    FakeLotw lotw_{ca_};
    ScopedEnv service_{"KORVALE_SERVICE_LOTW", lotw_.origin()};
    ScopedEnv ca_file_{"KORVALE_CA_FILE", ca_.ca_file()};
};

TEST_F(LotwReceiveArm, TheAnswerIsKeptAsTheReview) {
    EXPECT_EQ(error_of([&] { run(requests::LotwReceive{}); }),
              "Add a LoTW account first in Settings → Confirmations → LoTW.");

    log_contact_confirmed_for({"Q1ABC", "Q2ABC"});

    const int changes_before = changes();
    const json::Value answer = run(requests::LotwReceive{.everything = true});
    EXPECT_EQ(json::write_compact(answer),
              R"({"already":0,"ambiguous":[],"confirmations":2,"confirmed":1,"loose":[],"unpaired":[{"band":"20M",)"
              R"("call":"Q2ABC","mode":"CW","start_utc":"2024-05-01T12:00:00Z","station":"Q5ABC"}],"unreadable":[]})");
    EXPECT_GT(changes(), changes_before);
    store::Store s = open();
    const auto review = store::load_meta<json::Value>(s.connection, "review:lotw");
    ASSERT_TRUE(review);
    EXPECT_EQ(json::write_compact(*review->find("answer")), json::write_compact(answer));
    EXPECT_TRUE(review->find("at")->is_integer());
    EXPECT_EQ(lotw_.requests().at(0).value("qso_qslsince"), "1900-01-01");
}

// The records are paired with the session's record of the log, not with a
// second read of every view: a record that lacks the contact leaves its
// confirmation unpaired.
TEST_F(LotwReceiveArm, TheRecordsArePairedWithTheSessionsContacts) {
    log_contact_confirmed_for({"Q1ABC"});
    publish_record_without_contacts();

    const json::Value answer = run(requests::LotwReceive{.everything = true});
    EXPECT_EQ(answer.find("confirmed")->as_u64(), 0u);
    EXPECT_EQ(answer.find("unpaired")->items().size(), 1u);
}

}  // namespace
}  // namespace korvale::dispatch
