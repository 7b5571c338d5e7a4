// eQSL's whole-log requests through their handlers, the service answered
// in place: the waiting count, the send and the receive read the session's
// record of the log, not every view again, so a record that lacks the
// contact leaves it out of the count and the upload, and its card unpaired.
#include <gtest/gtest.h>

#include "contact_cache/contact_cache.hpp"
#include "dispatch/dispatch.hpp"
#include "dispatch/support.hpp"
#include "handlers/services/eqsl.hpp"

namespace korvale::dispatch {
namespace {

class EqslSession : public testing::SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        run_request(session(), requests::SetEqsl{"SP5ABC", SecretBytes::from_text("pw"), ""});
        model::Qso q;
        q.station_callsign = q.operator_ = "SP5ABC";
        q.call = "DL1XYZ";
        q.start_utc = "2024-05-01T10:00:00Z";
        q.band = "20m";
        q.mode = "CW";
        log(q);
    }
};

TEST_F(EqslSession, TheWaitingCountIsTheSessionsContacts) {
    EXPECT_EQ(run_request(session(), requests::EqslWaiting{}).find("waiting")->as_u64(), 1u);
    publish_record_without_contacts();
    EXPECT_EQ(run_request(session(), requests::EqslWaiting{}).find("waiting")->as_u64(), 0u);
}

TEST_F(EqslSession, TheCardsArePairedWithTheSessionsContacts) {
    const eqsl::EqslService service{
        .eqsl_upload_request = {},
        .eqsl_inbox_request =
            [](std::string_view, std::string_view, std::string_view) {
                return std::string(
                    "eQSL\n<EOH>\n<CALL:6>DL1XYZ<QSO_DATE:8>20240501<TIME_ON:4>1000<BAND:3>20M"
                    "<MODE:2>CW<EOR>\n");
            },
    };
    const auto whole = publish_record_without_contacts();
    const auto unpaired = handlers::handle_eqsl_receive(session(), service);
    EXPECT_EQ(unpaired.confirmed, 0u);
    EXPECT_EQ(unpaired.unpaired.size(), 1u);

    session().slot<contact_cache::ContactCacheSlot>().publish(whole);
    EXPECT_EQ(handlers::handle_eqsl_receive(session(), service).confirmed, 1u);
}

TEST_F(EqslSession, TheSendTakesTheSessionsContacts) {
    std::vector<std::string> uploads;
    const eqsl::EqslService service{
        .eqsl_upload_request =
            [&](std::string_view, std::string_view, std::string_view adif) {
                uploads.emplace_back(adif);
                return std::string("<BR>Result: 1 out of 1 records added");
            },
        .eqsl_inbox_request = {},
    };
    const auto whole = publish_record_without_contacts();
    EXPECT_EQ(handlers::handle_eqsl_send(session(), requests::EqslSend{}, service), confirmations::EqslUploadResult{});
    EXPECT_TRUE(uploads.empty());

    // The whole record's contact goes up and is marked against its heads
    // there: nothing waits after.
    session().slot<contact_cache::ContactCacheSlot>().publish(whole);
    EXPECT_EQ(handlers::handle_eqsl_send(session(), requests::EqslSend{}, service).added, 1u);
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_NE(uploads[0].find("<CALL:6>DL1XYZ"), std::string::npos);
    EXPECT_EQ(run_request(session(), requests::EqslWaiting{}).find("waiting")->as_u64(), 0u);
}

}  // namespace
}  // namespace korvale::dispatch
