// eqsl_receive through its handler, the inbox answered in place: the cards
// are paired with the session's record of the log, not with a second read
// of every view, so a record that lacks the contact leaves its card unpaired.
#include <gtest/gtest.h>

#include "contact_cache/contact_cache.hpp"
#include "dispatch/dispatch.hpp"
#include "dispatch/support.hpp"
#include "handlers/services/eqsl.hpp"

namespace korvale::dispatch {
namespace {

class EqslReceiveArm : public testing::SessionTest {};

TEST_F(EqslReceiveArm, TheCardsArePairedWithTheSessionsContacts) {
    run_request(session(), requests::SetEqsl{"SP5ABC", SecretBytes::from_text("pw"), ""});
    model::Qso q;
    q.station_callsign = q.operator_ = "SP5ABC";
    q.call = "DL1XYZ";
    q.start_utc = "2024-05-01T10:00:00Z";
    q.band = "20m";
    q.mode = "CW";
    log(q);
    const eqsl::EqslService service{
        .eqsl_upload_request = {},
        .eqsl_inbox_request =
            [](std::string_view, std::string_view, std::string_view) {
                return std::string(
                    "eQSL\n<EOH>\n<CALL:6>DL1XYZ<QSO_DATE:8>20240501<TIME_ON:4>1000<BAND:3>20M"
                    "<MODE:2>CW<EOR>\n");
            },
    };
    store::Store s = open();
    auto& slot = session().slot<contact_cache::ContactCacheSlot>();
    const auto whole = contact_cache::cached_contacts(slot, s);
    auto without = std::make_shared<contact_cache::ContactCache>(*whole);
    without->contacts = std::make_shared<const std::vector<model::SharedView>>();
    slot.publish(without);
    const auto unpaired = handlers::handle_eqsl_receive(session(), service);
    EXPECT_EQ(unpaired.confirmed, 0u);
    EXPECT_EQ(unpaired.unpaired.size(), 1u);

    slot.publish(whole);
    EXPECT_EQ(handlers::handle_eqsl_receive(session(), service).confirmed, 1u);
}

}  // namespace
}  // namespace korvale::dispatch
