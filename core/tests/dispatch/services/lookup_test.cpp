// The callbook requests through the request entry, as the page sends them:
// the stored answers forgotten from the settings leave nothing to stand in
// for a directory that fails.
#include <gtest/gtest.h>

#include "dispatch/dispatch.hpp"
#include "dispatch/support.hpp"
#include "handlers/fetcher_slot.hpp"
#include "json/json.hpp"
#include "json/value.hpp"
#include "lookup/support/fake_directory.hpp"
#include "requests/request.hpp"
#include "support/error_of.hpp"

namespace korvale::dispatch {
namespace {

using testing_support::error_of;

class LookupAnswerRequests : public testing::SessionTest {
protected:
    // The session's fetcher is replaced by the fake one, so lookups reach qrz_ in memory. The
    // record's addr2 is what comes back as "qth".
    void SetUp() override {
        SessionTest::SetUp();
        session().slot<handlers::WebFetcherSlot>().set(fetcher_);
        fetcher_->route(model::Provider::qrz, &qrz_);
        qrz_.records["SP5XYZ"] = "<call>SP5XYZ</call><fname>Jan</fname><addr2>Warszawa</addr2>";
    }
    json::Value send(std::string_view request) {
        return run_request(session(), requests::request_from_value(json::parse_request_value(request)));
    }
    // Returns the town as JSON, quotes included, with " cached" appended when the reply came from
    // a stored answer. One string thus shows both the value and its origin.
    std::string qth() {
        const json::Value reply = send(R"({"command":"lookup","call":"sp5xyz"})");
        return json::write_compact(*reply.find("profile")->find("qth")) +
               (reply.find("cached")->as_bool() ? " cached" : "");
    }

    lookup::testing::FakeDirectory qrz_{model::Provider::qrz};
    std::shared_ptr<lookup::testing::FakeFetcher> fetcher_ = std::make_shared<lookup::testing::FakeFetcher>();
};

TEST_F(LookupAnswerRequests, ClearingTheStoredAnswersMakesTheNextLookupAskTheDirectory) {
    send(R"({"command":"set_lookup","provider":"qrz","username":"sp5abc","password":"pa;ss&w=rd"})");
    EXPECT_EQ(qth(), R"("Warszawa")");
    // The directory now fails, yet the first answer was stored and stands in for it, as the "
    // cached" suffix shows.
    qrz_.query_error = "Quota exceeded";
    EXPECT_EQ(qth(), R"("Warszawa" cached)");
    // Taken after the failed query, so the later check counts just the lookup made once the store
    // is empty.
    const int asked = qrz_.queries();
    EXPECT_EQ(json::write_compact(send(R"({"command":"clear_lookup_answers"})")), R"({"removed":1})");
    EXPECT_EQ(error_of([&] { qth(); }), "qrz.com: Quota exceeded");
    // One more query shows that the error came from asking the directory again, not from a
    // remembered failure.
    EXPECT_EQ(qrz_.queries(), asked + 1);
    // Once the directory recovers, the same lookup succeeds without the suffix, so the failure
    // left nothing behind that blocks a fresh answer.
    qrz_.query_error.clear();
    EXPECT_EQ(qth(), R"("Warszawa")");
}

}  // namespace
}  // namespace korvale::dispatch
