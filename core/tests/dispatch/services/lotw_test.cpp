// The LoTW sending requests through the request entry: the replies' shapes,
// the selection, and the refusals that come before TQSL is ever run; and
// the upload through its handler, TQSL answered in place.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "contact_cache/contact_cache.hpp"
#include "dispatch/dispatch.hpp"
#include "dispatch/support.hpp"
#include "handlers/services/lotw_send.hpp"
#include "json/json.hpp"
#include "store/settings.hpp"
#include "store/support/logbook.hpp"
#include "support/error_of.hpp"

namespace korvale::dispatch {
namespace {

using testing_support::error_of;
using LotwRequests = testing::SessionTest;

TEST_F(LotwRequests, AccountsAndProgramAnswerSnapshotsAndNeverTheSecret) {
    const json::Value snapshot = run_request(session(), requests::SetLotw{" n0abc ", SecretBytes::from_text("pw")});
    EXPECT_EQ(snapshot.kind(), json::Value::Kind::object);
    EXPECT_EQ(json::write_compact(run_request(session(), requests::LotwAccounts{})),
              R"([{"since":"","user":"N0ABC"}])");
    EXPECT_EQ(error_of([&] {
                  run_request(session(), requests::SetLotw{"N0 ABC", SecretBytes::from_text("pw")});
              }),
              "Enter the LoTW login — usually your callsign.");
    EXPECT_EQ(run_request(session(), requests::ClearLotw{"N0ABC"}).kind(), json::Value::Kind::object);
    EXPECT_EQ(json::write_compact(run_request(session(), requests::LotwAccounts{})), "[]");
    EXPECT_EQ(identities_.backend->size(), 1u);  // the device's own identity only

    EXPECT_EQ(run_request(session(), requests::SetTqsl{" /nowhere/tqsl "}).kind(), json::Value::Kind::object);
    model::Qso q = store::testing::sample_qso();
    const Uuid chosen = log(q);
    log(q);
    const json::Value view = run_request(
        session(), requests::LotwSending{requests::ContactSelection{requests::SelectedIds{{chosen, new_uuid_v4()}}}});
    EXPECT_EQ(json::write_compact(*view.find("calls")), R"([{"call":"SP5ABC","location":null,"waiting":1}])");
    EXPECT_EQ(json::write_compact(*view.find("chosen")), R"("/nowhere/tqsl")");
    EXPECT_TRUE(view.find("tqsl")->is_null());
    EXPECT_EQ(json::write_compact(*run_request(session(), requests::LotwSending{}).find("calls")),
              R"([{"call":"SP5ABC","location":null,"waiting":2}])");

    // Without the program nothing is sent; a listener's logbook never sends.
    EXPECT_EQ(error_of([&] {
                  run_request(session(), requests::LotwSend{{{"SP5ABC", "Home"}}, std::nullopt});
              }),
              "TQSL was not found. Install it from the ARRL website or choose the program in Settings → "
              "Confirmations → LoTW.");
    {
        store::Store s = open();
        store::write_setting(s, "listener", "yes");
    }
    EXPECT_EQ(error_of([&] {
                  run_request(session(), requests::LotwSend{{{"SP5ABC", "Home"}}, std::nullopt});
              }).substr(0, 27),
              "Not in a listener's logbook");
    // Any other value takes the mark off again: the send gets as far as TQSL.
    for (const char* value : {"Yes", "true", ""}) {
        {
            store::Store s = open();
            store::write_setting(s, "listener", value);
        }
        EXPECT_EQ(error_of([&] {
                      run_request(session(), requests::LotwSend{{{"SP5ABC", "Home"}}, std::nullopt});
                  }).substr(0, 19),
                  "TQSL was not found.")
            << value;
    }
}

// The upload takes the session's record of the log, not a second read of
// every view: a record that lacks the contact leaves nothing to send.
TEST_F(LotwRequests, TheUploadTakesTheSessionsContacts) {
    const std::filesystem::path program = dir_.path() / "tqsl";
    std::ofstream(program) << "#!/bin/sh\nexit 0\n";
    run_request(session(), requests::SetTqsl{program.string()});
    log(store::testing::sample_qso());
    std::vector<std::string> files;
    const lotw::TqslService tqsl{
        [&](const std::filesystem::path&, std::string_view, const std::filesystem::path& file) {
            std::stringstream text;
            text << std::ifstream(file).rdbuf();
            files.push_back(text.str());
            return lotw::LotwUploadOutcome{0, ""};
        }};
    const requests::LotwSend send{{{"SP5ABC", "Home"}}, std::nullopt};
    const auto whole = publish_record_without_contacts();
    EXPECT_TRUE(handlers::handle_lotw_send(session(), send, tqsl).empty());
    EXPECT_TRUE(files.empty());

    // The whole record's contact goes up and is marked against its heads
    // there: nothing waits after.
    session().slot<contact_cache::ContactCacheSlot>().publish(whole);
    EXPECT_EQ(handlers::handle_lotw_send(session(), send, tqsl),
              (std::vector<lotw::LotwSendRow>{{"SP5ABC", "Home", 1, false, std::nullopt}}));
    ASSERT_EQ(files.size(), 1u);
    EXPECT_NE(files[0].find("<CALL:"), std::string::npos);
    EXPECT_EQ(json::write_compact(*run_request(session(), requests::LotwSending{}).find("calls")), "[]");
}

}  // namespace
}  // namespace korvale::dispatch
