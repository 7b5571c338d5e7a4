// A whole outing through the field-mode entry, and the lifecycle, draft and
// logging rules around it.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "dispatch/field/field_support.hpp"
#include "model/view_json.hpp"
#include "store/meta_keys.hpp"
#include "store/rows.hpp"
#include "store/settings.hpp"

namespace korvale::dispatch {
namespace {

using testing::FieldTest;

// Plays field-mode commands in sequence, from start through drafts, logging, corrections and trash
// to pause, resume and finish, and checks the replies, the stored contacts and the exact refusal
// texts. State lives in the store between requests: a pointer to the current outing, and a draft
// per outing with an id and a revision. A save or log has to carry the revision of the latest
// reply, so the tests pass each returned draft on to the next request. quick_log() does that chain
// in one call, and outcome() turns a refusal into its message. Some tests write to the store
// directly to set up states the commands would not produce.
std::string text_of(const json::Value& v, const char* key) { return v.find(key)->as_string(); }
std::uint64_t number_of(const json::Value& v, const char* key) { return v.find(key)->as_u64(); }

TEST_F(FieldTest, AnOutingFromStartToFinishLandsInTheLogWithItsReferences) {
    const json::Value started = field(start(profile));
    const json::Value& outing = *started.find("current");
    const std::string activation = text_of(outing, "id");
    EXPECT_EQ(text_of(outing, "phase"), "active");
    EXPECT_EQ(text_of(outing, "started_at"), "2024-05-01T10:00:00Z");
    EXPECT_EQ(number_of(*started.find("draft"), "revision"), 0u);

    std::vector<Uuid> logged;
    // Digit from i % 10 and letter from i / 10 give 50 different calls, DL0KA to DL9KE; i = 37
    // gives DL7KD. The clock ends at 10:50, while the outing's start must stay at 10:00 in each
    // contact.
    for (int i = 0; i < 50; ++i) {
        clock.advance_seconds(60);
        logged.push_back(quick_log("DL" + std::to_string(i % 10) + "K" + std::string(1, char('A' + i / 10))));
    }
    // A draft saved twice, each save on the reply of the one before.
    json::Value once = *field(save(typed(draft(), {{"call", json::Value("OK1AB")}}))).find("draft");
    // Built on the reply of the first save, not on the draft before it; the revisions go 0, 1, 2.
    // The call left in the draft is what blocks the finish below.
    json::Value twice = *field(save(typed(once, {{"call", json::Value("OK1ABC")}}))).find("draft");
    EXPECT_EQ(number_of(twice, "revision"), 2u);
    EXPECT_EQ(outcome(R"({"command":"finish"})"), "save or clear the draft before finishing");

    const Uuid corrected = logged[3];
    // Padding and lower case are deliberate; the checks at the end of the test show which members
    // are cleaned. The heads are read just before the request, since a correction must name the
    // current ones.
    EXPECT_EQ(json::write_compact(field(R"({"command":"correct","id":)" + quoted(corrected) + R"(,"expected_heads":)" +
                                        heads_json(corrected) +
                                        R"(,"correction":{"call":" ok2xyz ","rst_sent":"57","rst_rcvd":"55 ",)"
                                        R"("gridsquare":" jo70fd ","name":" Jan ","qth":"","comment":" hi "}})")),
              R"({"saved":")" + corrected.to_string() + R"("})");
    const Uuid trashed = logged[7];
    EXPECT_EQ(json::write_compact(field(R"({"command":"trash","id":)" + quoted(trashed) + R"(,"expected_heads":)" +
                                        heads_json(trashed) + "}")),
              R"({"trashed":")" + trashed.to_string() + R"("})");

    // Clearing the call is enough to let the outing finish. The draft of revision 2 is still
    // accepted here, so correcting and trashing logged contacts left the draft alone.
    field(save(typed(twice, {{"call", json::Value("")}})));
    const json::Value finished = field(R"({"command":"finish"})");
    EXPECT_TRUE(finished.find("current")->is_null());
    EXPECT_TRUE(finished.find("draft")->is_null());
    EXPECT_EQ(finished.find("sessions")->size(), 0u);

    // The log screen's rows and the field lists hold the same contacts.
    requests::Rows rows;
    // Large enough to bring all the rows in one page, so the set of ids below is complete.
    rows.limit = 1000;
    const json::Value page = run_request(session(), rows);
    // 50 logged less the one trashed; the cleared draft never became a contact.
    ASSERT_EQ(number_of(page, "total"), 49u);
    std::set<std::string> row_ids;
    for (const json::Value& view : page.find("rows")->items()) {
        row_ids.insert(text_of(view, "id"));
        // The contact sits inside the first variant's change, unlike in the field lists, where it
        // is a direct member of the entry.
        const json::Value& qso = *view.find("variants")->items().front().find("change")->find("qso");
        const json::Value& fields = *qso.find("fields");
        EXPECT_EQ(text_of(fields, "APP_KORVALE_ACTIVITY_ID"), profile.to_string());
        EXPECT_EQ(text_of(fields, "APP_KORVALE_ACTIVITY_NAME"), "Hill");
        EXPECT_EQ(text_of(fields, "APP_KORVALE_ACTIVATION_ID"), activation);
        EXPECT_EQ(text_of(fields, "APP_KORVALE_ACTIVATION_START"), "2024-05-01T10:00:00Z");
        EXPECT_EQ(text_of(fields, "DXCC"), "230");
        EXPECT_EQ(json::write_compact(*qso.find("references")),
                  R"([{"code":"SP-0001","program":"POTA","side":"local"}])");
    }
    EXPECT_FALSE(row_ids.contains(trashed.to_string()));
    const json::Value contacts = field(R"({"command":"contacts","profile":)" + quoted(profile) +
                                       R"(,"offset":0,"limit":100,"query":"","grid":"","squares":false})");
    EXPECT_EQ(number_of(contacts, "total"), 49u);
    std::set<std::string> field_ids;
    for (const json::Value& c : contacts.find("contacts")->items()) field_ids.insert(text_of(c, "id"));
    // Compared as sets, because only the membership matters here and not how each list is sorted.
    EXPECT_EQ(field_ids, row_ids);
    const json::Value map = field(R"({"command":"map","profile":)" + quoted(profile) + "}");
    EXPECT_EQ(number_of(map, "total"), 49u);
    // Only the corrected contact was given a locator, so 49 - 1 = 48 have none.
    EXPECT_EQ(number_of(map, "unlocated"), 48u);

    // Call, received report, locator and name come back trimmed, and the call and locator with
    // their case put right. The comment keeps its spaces. An empty QTH is stored as no field at
    // all, not as an empty one.
    const model::Qso fixed = current(corrected);
    EXPECT_EQ(fixed.call, "OK2XYZ");
    EXPECT_EQ(fixed.rst_rcvd, "55");
    EXPECT_EQ(fixed.gridsquare, "JO70fd");
    EXPECT_EQ(fixed.comment, " hi ");
    EXPECT_EQ(fixed.fields.at("NAME"), "Jan");
    EXPECT_FALSE(fixed.fields.contains("QTH"));
}

TEST_F(FieldTest, LifecycleRefusalsLeaveTheOutingAsItWas) {
    const json::Value first = field(start(profile));
    const std::string first_id = text_of(*first.find("current"), "id");
    const std::string resume_first = R"({"command":"resume","activation":")" + first_id + R"("})";
    // A refused start or resume must not move the current outing, which is why the id is read
    // again after the first refusal.
    EXPECT_EQ(outcome(start(new_uuid_v4())), "prepared settings not found");
    EXPECT_EQ(text_of(*state().find("current"), "id"), first_id);
    EXPECT_EQ(outcome(R"({"command":"resume","activation":")" + new_uuid_v4().to_string() + R"("})"),
              "activation missing");
    EXPECT_EQ(outcome(resume_first), "ok");  // the current one itself

    // Pausing clears the current outing but keeps it among the sessions. A second pause finds
    // nothing to do and still succeeds.
    const json::Value paused = field(R"({"command":"pause"})");
    EXPECT_TRUE(paused.find("current")->is_null());
    EXPECT_EQ(text_of(paused.find("sessions")->items().front(), "phase"), "paused");
    EXPECT_EQ(outcome(R"({"command":"pause"})"), "ok");
    // The draft still exists in the paused outing, but neither saving nor logging reaches it until
    // that outing is current again.
    EXPECT_EQ(outcome(save(*first.find("draft"))), "no active activation");
    EXPECT_EQ(outcome(log(*first.find("draft"))), "no active activation");

    // A second outing of the same preset; the first stays paused and can be
    // finished only once resumed.
    field(start(profile));
    EXPECT_EQ(state().find("sessions")->size(), 2u);
    // Resuming makes the first outing current without an explicit pause of the second, so the
    // finish that follows closes the first. The second is the one session left at the end.
    EXPECT_EQ(outcome(resume_first), "ok");
    EXPECT_EQ(outcome(R"({"command":"finish"})"), "ok");
    EXPECT_EQ(outcome(resume_first), "activation is finished; start a new outing with this profile");
    EXPECT_EQ(state().find("sessions")->size(), 1u);
}

TEST_F(FieldTest, ABrokenPointerOrAMissingDraftStopsEveryOutingKind) {
    const json::Value started = field(start(profile));
    const Uuid id = *parse_uuid(text_of(*started.find("current"), "id"));
    // Writes the current-outing pointer directly. The handle closes when the lambda returns,
    // before the next request runs.
    const auto point_at = [&](const Uuid& current) {
        auto s = open();
        store::put_meta(s.connection, store::meta_key::field_current, current);
    };
    // The pointer now names an outing that does not exist. Even start and resume, which bring a
    // valid target of their own, must refuse rather than replace it.
    point_at(new_uuid_v4());
    const std::string resume = R"({"command":"resume","activation":)" + quoted(id) + "}";
    for (const std::string& request :
         {start(profile), resume, std::string(R"({"command":"pause"})"), std::string(R"({"command":"finish"})")})
        EXPECT_EQ(outcome(request), "activation missing") << request;
    // The pointer is put right first; otherwise the requests below would stop at "activation
    // missing" and never get as far as the draft.
    point_at(id);
    {
        auto s = open();
        store::delete_meta(s.connection, "field/draft/" + id.to_string());
    }
    // The two reading commands refuse as well, so a lost draft is reported and not shown as an
    // empty one.
    for (const char* request :
         {R"({"command":"finish"})", R"({"command":"state"})", R"({"command":"context","call":"DL1ABC"})"})
        EXPECT_EQ(outcome(request), "draft missing") << request;
}

TEST_F(FieldTest, StartRefusesTheOutingBeyondTheOpenLimit) {
    // Nothing is finished in between, so each start leaves one more open outing, and all of them
    // use the same preset. field() throws on a refusal, so a limit below 128 would fail the test
    // here.
    for (int i = 0; i < 128; ++i) field(start(profile));
    const std::string current = text_of(*state().find("current"), "id");
    EXPECT_EQ(outcome(start(profile)), "finish an earlier activation before starting another (128 open activations)");
    EXPECT_EQ(text_of(*state().find("current"), "id"), current);
    EXPECT_EQ(state().find("sessions")->size(), 128u);
    // Finishing one brings the count to 127, which leaves room for exactly one more.
    field(R"({"command":"finish"})");
    EXPECT_EQ(outcome(start(profile)), "ok");
}

TEST_F(FieldTest, ResumeTakesTheSerialThePresetReachedMeanwhile) {
    model::Operating contest = operating();
    contest.contest_id = "SP-DX-CW";
    contest.serial = 7;
    const Uuid contest_profile = make_preset("Contest", contest);
    const json::Value first = field(start(contest_profile));
    const std::string first_id = text_of(*first.find("current"), "id");
    // Logging raises the serial from 7 to 8, both in the next draft and in the stored operating
    // settings.
    quick_log("DL1ABC");
    EXPECT_EQ(draft().find("operating")->find("serial")->as_u64(), 8u);
    {
        auto s = open();
        EXPECT_EQ(store::load_operating(s.connection).serial, 8u);
    }
    field(start(contest_profile));  // the same preset, serial 8 parked and restored
    // The second outing starts at 8, and two contacts take it to 10, while the first outing's
    // draft still says 8.
    quick_log("DL2ABC");
    quick_log("DL3ABC");
    // Resuming lifts the draft's serial from 8 to 10, so numbers already given out are not used
    // twice. That change counts as an edit: the revision of the untouched draft goes from 0 to 1.
    const json::Value resumed = field(R"({"command":"resume","activation":")" + first_id + R"("})");
    const json::Value& d = *resumed.find("draft");
    EXPECT_EQ(d.find("operating")->find("serial")->as_u64(), 10u);
    EXPECT_EQ(number_of(d, "revision"), 1u);
    // Resumed again, with nothing higher elsewhere: draft unchanged.
    EXPECT_EQ(number_of(*field(R"({"command":"resume","activation":")" + first_id + R"("})").find("draft"), "revision"),
              1u);
}

TEST_F(FieldTest, DraftSavesFollowTheirRevision) {
    field(start(profile));
    const json::Value blank = draft();
    // Exactly at the limit and one byte past it.
    const std::size_t plain = json::to_compact(json::from_value<model::Draft>(blank)).size();
    json::Value big = typed(blank, {{"comment", json::Value(std::string(32768 - plain, 'x'))}});
    EXPECT_EQ(outcome(save(big)), "ok");
    big = typed(draft(), {{"comment", json::Value(std::string(32768 - plain + 1, 'x'))}});
    EXPECT_EQ(outcome(save(big)), "draft exceeds 32 KiB");

    // This draft holds the long comment from the accepted save, so the edits below blank it to get
    // away from the limit.
    const json::Value stored = draft();
    const json::Value next = typed(stored, {{"call", json::Value("DL1ABC")}, {"comment", json::Value("")}});
    const json::Value first = *field(save(next)).find("draft");
    // The same content sent again on its old revision gets the first reply back, with no further
    // revision, so a client that lost the answer can simply resend. Different content on that old
    // revision is refused.
    EXPECT_EQ(json::write_compact(*field(save(next)).find("draft")), json::write_compact(first));  // repeated
    EXPECT_EQ(outcome(save(typed(stored, {{"call", json::Value("DL2ABC")}, {"comment", json::Value("")}}))),
              "draft changed; reload before editing");
    // Logging puts a new draft in place, so the one just logged can no longer be saved.
    field(log(first));
    EXPECT_EQ(outcome(save(first)), "draft changed; reload before editing");
    // Another outing became current meanwhile.
    const json::Value old_draft = draft();
    field(start(profile));
    // A draft from another outing gets its own message, which tells the user that the text was not
    // lost.
    EXPECT_EQ(outcome(save(old_draft)), "activation changed; draft was kept in its original activation");
}

TEST_F(FieldTest, AnInvalidStationContextIsKeptInTheDraftOnly) {
    field(start(profile));
    json::Value d = draft();
    d.find("operating")->set("station_callsign", json::Value("SP5 ABC"));
    // The space makes the callsign invalid, yet the save succeeds, so a half-typed value survives
    // in the draft. The operating settings must keep the last valid callsign.
    const json::Value saved = *field(save(d)).find("draft");
    EXPECT_EQ(text_of(*saved.find("operating"), "station_callsign"), "SP5 ABC");
    auto s = open();
    EXPECT_EQ(store::load_operating(s.connection).station_callsign, "SP5ABC");
}

TEST_F(FieldTest, LoggingIsSafeToRepeat) {
    field(start(profile));
    const json::Value saved = *field(save(typed(draft(), {{"call", json::Value("DL1ABC")}}))).find("draft");
    const std::string logged = json::write_compact(field(log(saved)));
    // The contact takes over the draft's id, and this is what lets a repeated request be
    // recognised.
    EXPECT_EQ(logged, R"({"saved":)" + json::write_compact(*saved.find("id")) + "}");
    field(R"({"command":"pause"})");
    // Repeated with no current outing, and still answered like the first time: a draft already
    // logged is recognised before the outing is required. An unlogged draft is refused in the same
    // situation.
    EXPECT_EQ(json::write_compact(field(log(saved))), logged);
    json::Value other = saved;
    // The draft was logged at revision 1, so 0 does not describe the same save and is no valid
    // repeat.
    other.set("revision", json::Value(0));
    EXPECT_EQ(outcome(log(other)), "save retry has a different revision");
    // Three log requests so far, but a single event in the logbook.
    EXPECT_EQ(event_count(), 1);
    field(R"({"command":"resume","activation":)" + json::write_compact(*saved.find("activation_id")) + "}");
    const json::Value fresh = draft();
    EXPECT_NE(text_of(fresh, "id"), text_of(saved, "id"));
    EXPECT_EQ(number_of(fresh, "revision"), 0u);
    other = fresh;
    // This id has not been logged yet, so the revision is compared with the stored draft, 3
    // against 0, and the refusal is a different one.
    other.set("revision", json::Value(3));
    EXPECT_EQ(outcome(log(other)), "draft changed; reload before saving");
}

TEST_F(FieldTest, LoggedContactsTakeDefaultReportsAndTheOutingsFields) {
    struct Case {
        const char* mode;
        bool listener;
        const char* sent;
        const char* received;
    };
    // The listener row has to stay last: make_listener() changes the logbook for the rest of the
    // test. A listener sends nothing, so the received report stays empty where the other SSB row
    // gets 59.
    const Case cases[] = {{"SSB", false, "59", "59"}, {"CW", false, "599", "599"}, {"SSB", true, "59", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        if (c.listener) make_listener();
        field(start(make_preset(c.mode, operating(c.mode))));
        // The preset keeps the radio's mode of the outing before; the
        // entry names its own.
        const Uuid id = quick_log("DL1ABC", {{"mode", json::Value(c.mode)},
                                             {"rst_sent", json::Value("")},
                                             {"rst_rcvd", json::Value("")},
                                             {"fields", json::parse_value(R"({"APP_KORVALE_ACTIVITY_NAME":"mine"})")}});
        const model::Qso q = current(id);
        EXPECT_EQ(q.rst_sent, c.sent);
        EXPECT_EQ(q.rst_rcvd, c.received);
        // The outing's own activity name must replace the one typed into the entry. at() throws if
        // the field is absent, so this also checks that it was written.
        EXPECT_NE(q.fields.at("APP_KORVALE_ACTIVITY_NAME"), "mine");
        EXPECT_EQ(q.fields.contains("SWL"), c.listener);
    }
}

TEST_F(FieldTest, ContactsInTheTrashAreNoLongerFieldContacts) {
    field(start(profile));
    const Uuid id = quick_log("DL1ABC", {{"fields", json::parse_value(R"({"SWL":"Y"})")}});
    const std::string correction = R"(,"correction":{"call":"DL1ABC","rst_sent":"","rst_rcvd":"","gridsquare":"",)"
                                   R"("name":"","qth":"","comment":"","with":" sp9xyz "}})";
    // Taken before the correction. The accepted correction changes the contact's heads, so the
    // first trash request, sent with this copy, is refused, and only freshly read heads succeed.
    const std::string stale = heads_json(id);
    EXPECT_EQ(outcome(R"({"command":"correct","id":)" + quoted(id) + R"(,"expected_heads":)" + stale + correction),
              "ok");
    // A plain logbook drops SWL when logging, so the companion call is ignored.
    EXPECT_FALSE(current(id).fields.contains("APP_KORVALE_SWL_WITH"));
    EXPECT_EQ(outcome(R"({"command":"trash","id":)" + quoted(id) + R"(,"expected_heads":)" + stale + "}"),
              "stale or incomplete heads: read QSO and explicitly select current heads");
    EXPECT_EQ(outcome(R"({"command":"trash","id":)" + quoted(id) + R"(,"expected_heads":)" + heads_json(id) + "}"),
              "ok");
    // The two changing requests carry current heads, so the refusal comes from the contact being
    // in the trash and not from stale heads. An id that was never stored gets a message of its
    // own.
    for (const std::string& request :
         {R"({"command":"contact","id":)" + quoted(id) + "}",
          R"({"command":"trash","id":)" + quoted(id) + R"(,"expected_heads":)" + heads_json(id) + "}",
          R"({"command":"correct","id":)" + quoted(id) + R"(,"expected_heads":)" + heads_json(id) + correction})
        EXPECT_EQ(outcome(request), "contact is deleted or in conflict") << request;
    EXPECT_EQ(outcome(R"({"command":"contact","id":)" + quoted(new_uuid_v4()) + "}"), "QSO not found");
}

TEST_F(FieldTest, AListenersCompanionCallIsCorrected) {
    make_listener();
    field(start(profile));
    const Uuid id = quick_log("DL1ABC");
    // Reads the heads on each call, because every accepted correction replaces them. The argument
    // is raw JSON and brings its own quotes.
    const auto correct = [&](const char* with) {
        return outcome(R"({"command":"correct","id":)" + quoted(id) + R"(,"expected_heads":)" + heads_json(id) +
                       R"(,"correction":{"call":"DL1ABC","rst_sent":"59","rst_rcvd":"","gridsquare":"",)"
                       R"("name":"","qth":"","comment":"","with":)" +
                       with + "}}");
    };
    EXPECT_EQ(correct(R"(" sp9xyz ")"), "ok");
    EXPECT_EQ(current(id).fields.at("APP_KORVALE_SWL_WITH"), "SP9XYZ");
    EXPECT_EQ(correct(R"("SP9-1")"), "The other station's call: letters, digits and /.");
    // An empty companion call removes the field instead of storing an empty value.
    EXPECT_EQ(correct(R"("")"), "ok");
    EXPECT_FALSE(current(id).fields.contains("APP_KORVALE_SWL_WITH"));
}

TEST_F(FieldTest, OnlyTheChangingKindsAnnounceAChangeAndFailuresDoToo) {
    const int before = changes();
    field(R"({"command":"state"})");
    EXPECT_EQ(changes(), before);
    // No outing is current and the id is unknown, so this log request fails, yet the change count
    // still goes up by one.
    EXPECT_NE(outcome(log(json::parse_value(R"({"id":")" + new_uuid_v4().to_string() + R"(","revision":0})"))), "ok");
    EXPECT_EQ(changes(), before + 1);
    field(start(profile));
    // draft() only reads the state, which announces nothing. Starting and saving together add one
    // to the count, not two.
    field(save(draft()));
    EXPECT_EQ(changes(), before + 2);
}

}  // namespace
}  // namespace korvale::dispatch
