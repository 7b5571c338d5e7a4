// A session of lookups over HTTPS (sign-ins, an expired key and the new
// sign-in, a refused password, a failing service) must leave the password
// and the session keys nowhere but the secure storage: not in any file of
// the logbook's folder, the SQLite files included, not on standard error,
// not in a reply, an error or the snapshot.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "composition/support/session_fixture.hpp"
#include "dispatch/snapshot.hpp"
#include "handlers/fetcher_slot.hpp"
#include "handlers/services/lookup.hpp"
#include "http/web_fetch.hpp"
#include "lookup/directory.hpp"
#include "lookup/support/fake_directory.hpp"
#include "support/fake_https.hpp"

namespace korvale::handlers {
namespace {

using lookup::testing::FakeDirectory;
using testing_support::FakeHttps;
using testing_support::RecordedRequest;
using testing_support::Route;
using testing_support::TestAuthority;

// The semicolon, ampersand, equals sign and non-ASCII letters make the percent-encoded form differ
// from the plain one, so a search for one would miss the other.
const std::string kPassword = "Tajne;Hasło&x=1";

class LookupSecrets : public testing::SessionTest {
protected:
    // The base class goes first because the last step needs its session. Both service addresses
    // must point at the local servers before the first lookup is made.
    void SetUp() override {
        SessionTest::SetUp();
        ::setenv("KORVALE_SERVICE_QRZ_XML", qrz_server_.origin().c_str(), 1);
        ::setenv("KORVALE_SERVICE_HAMQTH", hamqth_server_.origin().c_str(), 1);
        serve(qrz_server_, "/xml/current/", qrz_);
        serve(hamqth_server_, "/xml.php", hamqth_);
        for (auto* d : {&qrz_, &hamqth_}) d->password = kPassword;
        qrz_.records["SP5XYZ"] = "<call>SP5XYZ</call><fname>Jan</fname>";
        hamqth_.records["SP5XYZ"] = "<callsign>SP5XYZ</callsign><nick>Jan</nick><grid>KO02ab</grid>";
        // The client has to trust the test authority's certificate file, or the HTTPS connections
        // to the fake servers would fail their certificate check.
        session().slot<handlers::WebFetcherSlot>().set(http::web_fetcher(http::curl_client_trusting(ca_.ca_file())));
    }
    // Environment variables belong to the whole process; left set, they would send later tests to
    // servers that no longer exist.
    void TearDown() override {
        ::unsetenv("KORVALE_SERVICE_QRZ_XML");
        ::unsetenv("KORVALE_SERVICE_HAMQTH");
        SessionTest::TearDown();
    }
    // The handler outlives this call, so it copies path, which may refer to a temporary string,
    // and holds directory by reference so that later changes to its password or records take
    // effect.
    static void serve(FakeHttps& server, const std::string& path, FakeDirectory& directory) {
        server.route("GET", path, Route{.handler = [&directory, path](const RecordedRequest& r) {
                         return Route{.body = directory.answer(path + "?" + r.query), .content_type = "text/xml"};
                     }});
    }
    // Runs f, keeping its reply or its error's whole text.
    template <class F>
    void note(F&& f) {
        // A refusal must not end the test: its full text joins the replies in said_, and both are
        // searched at the end.
        try {
            said_ += json::write_compact(json::to_value(f()));
        } catch (const Error& e) {
            said_ += e.full_text();
        }
        said_ += '\n';
    }
    // When set_lookup throws, the snapshot is skipped and the error is kept in its place.
    void connect(requests::Provider p, std::string password) {
        note([&] {
            set_lookup(session(), {p, "sp5abc", SecretBytes::from_text(password), true});
            return dispatch::snapshot_to_value(dispatch::handle_snapshot(session()));
        });
    }
    void ask() {
        note([&] { return handle_lookup(session(), {"SP5XYZ"}); });
    }

    // Declared before the servers because members are built in this order and both servers take it
    // in their constructors.
    TestAuthority ca_;
    FakeHttps qrz_server_{ca_};
    FakeHttps hamqth_server_{ca_};
    FakeDirectory qrz_{model::Provider::qrz};
    FakeDirectory hamqth_{model::Provider::ham_qth};
    std::string said_;
};

TEST_F(LookupSecrets, NeverLeaveTheSecureStorage) {
    ::testing::internal::CaptureStderr();
    // The refused password begins with the real one, so a leak of either is found by the same
    // search.
    connect(requests::Provider::qrz, kPassword + "wrong");
    connect(requests::Provider::qrz, kPassword);
    connect(requests::Provider::ham_qth, kPassword);
    ask();
    ask();
    qrz_.expire_next = 1;
    hamqth_.expire_next = 2;
    ask();
    qrz_server_.route("GET", "/xml/current/", Route::html_error(500));
    // The stored password is now out of date at this directory, and the expired key forces a
    // sign-in that uses it.
    hamqth_.password = "changed";
    hamqth_.expire_next = 1;
    ask();
    const std::string err = ::testing::internal::GetCapturedStderr();
    // At least two sign-ins each show that keys were really renewed, so there is more than one key
    // per directory to look for.
    EXPECT_GE(qrz_.sign_ins(), 2);
    EXPECT_GE(hamqth_.sign_ins(), 2);
    // Proves that error texts were collected; without them the search of said_ would say nothing
    // about refusals.
    ASSERT_NE(said_.find("Username/password incorrect"), std::string::npos) << said_;

    // The short prefix catches a password that was cut off or altered after its first characters.
    // The session keys are rebuilt from the sign-in counts, numbered from 1.
    std::vector<std::string> secrets{kPassword, lookup::percent_encode_query_value(kPassword), "Tajne;"};
    for (int i = 1; i <= qrz_.sign_ins(); ++i) secrets.push_back("QrzSessKey" + std::to_string(i));
    for (int i = 1; i <= hamqth_.sign_ins(); ++i) secrets.push_back("HqSessId" + std::to_string(i));
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_.path()))
        if (entry.is_regular_file()) files.push_back(entry.path());
    // With no files the loops below would pass without checking anything.
    ASSERT_FALSE(files.empty());
    for (const auto& secret : secrets) {
        EXPECT_EQ(err.find(secret), std::string::npos) << secret;
        EXPECT_EQ(said_.find(secret), std::string::npos) << secret;
        for (const auto& file : files) {
            // Binary mode keeps the bytes as stored, and the string holds embedded zero bytes, so
            // the search runs through a whole SQLite file.
            std::ifstream in(file, std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_EQ(bytes.find(secret), std::string::npos) << secret << " in " << file;
        }
    }
}

}  // namespace
}  // namespace korvale::handlers
