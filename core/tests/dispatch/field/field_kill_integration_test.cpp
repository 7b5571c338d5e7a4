// Nothing typed in the field is lost: a back end of its own answers one
// field-mode request and is killed with SIGKILL at once; after each of 20
// random requests, the logbook it leaves holds every answered effect, and
// the stored draft is the last one answered.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

#include "field/records.hpp"
#include "logbooks/store.hpp"
#include "model/field.hpp"
#include "platform/secure_storage.hpp"
#include "store/meta_keys.hpp"
#include "store/presets.hpp"
#include "store/rows.hpp"
#include "store/support/temp_folder.hpp"
#include "support/paths.hpp"
#include "support/peer_process.hpp"
#include "support/secret_service.hpp"

namespace korvale::dispatch {
namespace {

using testing_support::PeerProcess;

class FieldKill : public testing_support::SecretServiceTest {
protected:
    std::filesystem::path folder() const { return dir_.path() / "book"; }
    store::Store open() { return logbooks::open_store(folder(), platform::system_identity_store()); }

    // Runs the request in a back end of its own and kills it once it has
    // answered; the answer line.
    std::string answered(const std::string& request) {
        PeerProcess peer(testing_support::built_program(KORVALE_FIELD_PEER), {folder().string(), request});
        const std::string line = peer.line();
        kill_peer(peer);
        return line;
    }
    static void kill_peer(PeerProcess& peer) {
        peer.kill();
        EXPECT_TRUE(peer.end().killed);
    }

    store::testing::TempFolder dir_;
};

TEST_F(FieldKill, EveryAnsweredRequestSurvivesTheKill) {
    Uuid profile;
    {
        store::Store s = logbooks::init_store(folder(), "field", true, platform::system_identity_store());
        model::Operating op;
        op.station_callsign = "SP5ABC";
        op.band = "40m";
        op.mode = "SSB";
        profile = store::save_preset(s, std::nullopt, "Hill", op);
    }
    ASSERT_EQ(answered(R"({"command":"start","profile":")" + profile.to_string() + R"("})").substr(0, 7), "answer ");

    std::mt19937 random(20240501);
    std::set<std::string> logged;
    model::Draft expected;
    {
        store::Store s = open();
        expected = field::load_field_draft(s.connection, field::load_current_activation(s.connection)->id);
    }
    for (int step = 0; step < 20; ++step) {
        const unsigned pick = random() % 10;
        std::string request;
        if (pick < 5) {
            model::Draft next = expected;
            next.entry.call = "DL" + std::to_string(random() % 10) + "ABC";
            next.entry.comment = "step " + std::to_string(step);
            request = R"({"command":"save_draft","draft":)" + json::to_compact(next) + "}";
            const std::string line = answered(request);
            ASSERT_EQ(line.substr(0, 7), "answer ") << line;
            expected = json::from_value<model::Draft>(*json::parse_value(line.substr(7)).find("draft"));
            EXPECT_EQ(expected.revision, next.revision + 1);
        } else if (pick < 8) {
            request = R"({"command":"log","id":")" + expected.id.to_string() + R"(","revision":)" +
                      std::to_string(expected.revision) + "}";
            const std::string line = answered(request);
            if (line == R"(answer {"saved":")" + expected.id.to_string() + R"("})") {
                logged.insert(expected.id.to_string());
            } else {
                // A blank call does not make a contact.
                ASSERT_EQ(line.substr(0, 6), "error:") << line;
            }
        } else {
            request = pick == 8 ? R"({"command":"context","call":"DL1ABC"})" : R"({"command":"state"})";
            ASSERT_EQ(answered(request).substr(0, 7), "answer ");
        }
        SCOPED_TRACE(request);
        store::Store s = open();
        const model::Draft stored =
            field::load_field_draft(s.connection, field::load_current_activation(s.connection)->id);
        if (logged.contains(expected.id.to_string())) {
            // Logged: the draft was replaced by a blank one.
            EXPECT_NE(stored.id, expected.id);
            EXPECT_EQ(stored.revision, 0u);
            EXPECT_EQ(stored.entry.call, "");
            expected = stored;
        } else {
            EXPECT_EQ(stored, expected);
        }
        store::Statement views(s.connection, "SELECT id FROM views WHERE state=0");
        std::set<std::string> ids;
        while (views.step()) ids.insert(views.text(0));
        EXPECT_EQ(ids, logged);
        for (const std::string& id : logged)
            EXPECT_TRUE(
                store::load_json_text_by_id(s.connection, store::Table::meta, field::receipt_key(*parse_uuid(id))));
    }
    EXPECT_FALSE(logged.empty());
}

}  // namespace
}  // namespace korvale::dispatch
