// The QRZ account requests and the waiting count through the request
// entry, the production service pointed at the fake QRZ logbook; and a
// whole session of them, failures included, that must leave the API key
// nowhere but the secure storage: not on standard error, in a reply or an
// error, or in any file of the logbook's folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "dispatch/dispatch.hpp"
#include "dispatch/support.hpp"
#include "qrz/accounts.hpp"
#include "qrz/fetch.hpp"
#include "qrz/service.hpp"
#include "store/support/errors.hpp"
#include "store/support/logbook.hpp"
#include "support/fake_qrz.hpp"
#include "support/scoped_env.hpp"

namespace korvale::dispatch {
namespace {

using store::testing::error_of;
using testing::kQrzKey;
using testing_support::FakeQrz;
using testing_support::ScopedEnv;
using testing_support::TestAuthority;


// Sends the account requests to a fake QRZ logbook and checks both their replies and what they
// leave behind. The first test follows the waiting count and the change count as keys are set,
// refused and cleared. The second gathers every reply and error text in `said_` through `note`,
// calls the page fetch directly under several failures, and then searches that text, the captured
// standard error and the files on disk for the key. `said_` has to be filled before the search, so
// the order of the steps matters.
class QrzArms : public testing::SessionTest {
protected:
    json::Value run(requests::Request request) { return run_request(session(), std::move(request)); }
    // Runs the request, keeping its reply or its error's whole text.
    void note(requests::Request request) {
        // An error is an expected outcome here, and its full text is searched as a reply's is.
        // Only `Error` is caught; any other exception fails the test.
        try {
            said_ += json::write_compact(run(std::move(request)));
        } catch (const Error& e) {
            said_ += e.full_text();
        }
        said_ += '\n';
    }
    Uuid contact(std::string station) {
        model::Qso q = store::testing::sample_qso();
        q.station_callsign = std::move(station);
        return log(q);
    }

    TestAuthority ca_;
    FakeQrz qrz_{ca_, kQrzKey};
    ScopedEnv service_{"KORVALE_SERVICE_QRZ_LOGBOOK", qrz_.origin()};
    ScopedEnv ca_file_{"KORVALE_CA_FILE", ca_.ca_file()};
    std::string said_;
};

TEST_F(QrzArms, AccountsAndWaitingCount) {
    EXPECT_EQ(json::write_compact(run(requests::QrzAccounts{})), "[]");
    const Uuid a = contact("N0CALL");
    contact("N0CALL");
    contact("SP5ABC");
    // Without a key nothing waits, and the reply says what a key would send.
    EXPECT_EQ(json::write_compact(run(requests::QrzWaiting{})), R"({"other_station":3,"waiting":0})");

    // The login is trimmed and put in upper case: " n0call " is listed as N0CALL, which is what
    // lets it match the contacts' station callsign.
    const json::Value snapshot = run(requests::SetQrz{" n0call ", SecretBytes::from_text(kQrzKey)});
    EXPECT_TRUE(snapshot.is_object());
    EXPECT_EQ(changes(), 1);
    EXPECT_EQ(json::write_compact(run(requests::QrzAccounts{})), R"(["N0CALL"])");
    // The two contacts of N0CALL now wait, and the one of SP5ABC still lacks a key.
    EXPECT_EQ(json::write_compact(run(requests::QrzWaiting{})), R"({"other_station":1,"waiting":2})");
    // The selection limits both counts, and an id that is not in the log is passed over without an
    // error: of the two ids only `a` counts.
    const requests::ContactSelection chosen{requests::SelectedIds{{a, new_uuid_v4()}}};
    EXPECT_EQ(json::write_compact(run(requests::QrzWaiting{chosen})), R"({"other_station":0,"waiting":1})");

    // A refused key still notifies; a clear of another case finds nothing.
    EXPECT_EQ(error_of([&] {
                  run(requests::SetQrz{"SP5ABC", SecretBytes::from_text("wrong-key")});
              }).substr(0, 30),
              "QRZ did not recognise the key.");
    EXPECT_EQ(changes(), 2);
    // Unlike setting, clearing takes the login exactly as written, so the lower-case one leaves
    // the account in place.
    run(requests::ClearQrz{"n0call"});
    EXPECT_EQ(json::write_compact(run(requests::QrzAccounts{})), R"(["N0CALL"])");
    run(requests::ClearQrz{"N0CALL"});
    EXPECT_EQ(json::write_compact(run(requests::QrzAccounts{})), "[]");
    // Four requests, four changes: the key set, the key refused, the clear that found nothing and
    // the clear that removed the account.
    EXPECT_EQ(changes(), 4);
}

TEST_F(QrzArms, KeyNeverLeavesTheSecureStorage) {
    qrz_.add({{"CALL", "DL1XYZ"},
              {"QSO_DATE", "20240501"},
              {"TIME_ON", "1000"},
              {"BAND", "20m"},
              {"MODE", "CW"},
              {"STATION_CALLSIGN", "N0CALL"}});
    contact("N0CALL");
    ::testing::internal::CaptureStderr();
    // The refused key contains the whole real one, so an error that repeated it would be caught by
    // the search below.
    note(requests::SetQrz{"N0CALL", SecretBytes::from_text(kQrzKey + "x")});  // refused, quoting the key it got
    note(requests::SetQrz{"N0CALL", SecretBytes::from_text(kQrzKey)});
    note(requests::QrzAccounts{});
    note(requests::QrzWaiting{});
    {
        store::Store s = open();
        // Takes the key from the secure storage by way of the account's record, since the fetch
        // below is called directly and not through a request.
        const SecretBytes key = qrz::load_qrz_key(*s.identity_store, qrz::load_qrz_accounts(s.connection).at("N0CALL"));
        // Notes either the number of entries or the error's full text, so success and failure are
        // both searched for the key.
        const auto fetch = [&] {
            try {
                const auto got =
                    qrz::qrz_fetch_pages(qrz::production_qrz_service(), key.text(), "", "ALL", std::nullopt,
                                         qrz::kCheckPageBudget, qrz::QrzDeadline::in(std::chrono::seconds(60)));
                said_ += std::to_string(got.entries.size()) + " entries\n";
            } catch (const Error& e) {
                said_ += e.full_text() + "\n";
            }
        };
        fetch();
        // Each call passes a fresh set of switches with the others at their defaults, so that
        // every fetch meets one kind of failure.
        qrz_.set_switches({.no_subscription = true});
        fetch();
        qrz_.set_switches({.cut_after = 6});
        fetch();
        qrz_.set_switches({.wrong_key = true});
        fetch();
    }
    qrz_.set_switches({.wrong_key = true});
    note(requests::SetQrz{"SP5ABC", SecretBytes::from_text(kQrzKey)});
    note(requests::ClearQrz{"N0CALL"});
    // Ends the capture begun above. No assertion that could leave the test early stands between
    // the two, so standard error is always given back.
    const std::string err = ::testing::internal::GetCapturedStderr();

    // A search that finds no key proves nothing if nothing happened. These checks make sure that a
    // fetch succeeded, a key was refused, an answer was cut short and the requests reached the
    // fake.
    ASSERT_NE(said_.find("1 entries"), std::string::npos) << said_;
    ASSERT_NE(said_.find("QRZ did not recognise the key."), std::string::npos) << said_;
    ASSERT_NE(said_.find("Incomplete QRZ response."), std::string::npos) << said_;
    ASSERT_GE(qrz_.requests().size(), 6u);
    std::vector<std::filesystem::path> files;
    // Walks the whole folder after the store opened above is closed, taking in whatever files lie
    // beside the database.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_.path()))
        if (entry.is_regular_file()) files.push_back(entry.path());
    ASSERT_FALSE(files.empty());
    // The search matches exact bytes only, so it also tries a spelling without hyphens and one in
    // lower case.
    for (const std::string& secret : {kQrzKey, std::string("Qk7f93XaL0gB"), std::string("qk7f-93xa-l0gb")}) {
        EXPECT_EQ(err.find(secret), std::string::npos) << secret;
        EXPECT_EQ(said_.find(secret), std::string::npos) << secret;
        for (const auto& file : files) {
            std::ifstream in(file, std::ios::binary);
            // The extra parentheses around the first iterator keep this from being read as a
            // function declaration. With the binary mode above, the file's bytes are taken
            // unchanged, zero bytes included.
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_EQ(bytes.find(secret), std::string::npos) << secret << " in " << file;
        }
    }
}

}  // namespace
}  // namespace korvale::dispatch
