/*
 * Checks how contacts are saved, trashed, restored and erased, from single field rules up to whole
 * requests. The ListenerFields tests call model functions on plain values. The ContactEdits tests
 * work on a founded logbook, through a handler with an open store or through run_request with the
 * session, and read the outcome back through a store opened anew. A write changes a contact's
 * heads, so heads(id) is read again for each edit. Refusals are compared by their exact text,
 * which depends on the message language.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "composition/session_services.hpp"
#include "dispatch/contacts/contacts_support.hpp"
#include "dispatch/dispatch.hpp"
#include "handlers/contacts/contacts.hpp"
#include "model/listener.hpp"
#include "support/error_of.hpp"

namespace korvale::dispatch {
namespace {

using namespace requests;
using korvale::testing_support::error_of;
using Fields = model::ExtraFields;

constexpr const char* kBadSwlWith = "The other station's call: letters, digits and /.";

TEST(ListenerFields, ListenerLogbooksMarkAndNormaliseOrdinaryOnesDropBoth) {
    struct Case {
        bool listener;
        Fields given;
        std::optional<Fields> stored;  // none: refused with kBadSwlWith
    };
    const std::string letters32(32, 'A');
    // In a listener's logbook SWL ends as Y whatever was given. The other call is trimmed, a
    // no-break space included, and put in capitals; a blank one is removed. The limit is 32
    // characters: letters32 passes and one more A is refused, as are a hyphen and a letter outside
    // ASCII. The last row is the ordinary logbook, where both fields go and NAME stays.
    const Case cases[] = {
        {true, {}, Fields{{"SWL", "Y"}}},
        {true, {{"SWL", "N"}, {"NAME", "Jan"}}, Fields{{"NAME", "Jan"}, {"SWL", "Y"}}},
        {true,
         {{"APP_KORVALE_SWL_WITH", " \u00a0sp9/xyz\t"}},
         Fields{{"APP_KORVALE_SWL_WITH", "SP9/XYZ"}, {"SWL", "Y"}}},
        {true, {{"APP_KORVALE_SWL_WITH", "   "}}, Fields{{"SWL", "Y"}}},
        {true, {{"APP_KORVALE_SWL_WITH", letters32}}, Fields{{"APP_KORVALE_SWL_WITH", letters32}, {"SWL", "Y"}}},
        {true, {{"APP_KORVALE_SWL_WITH", letters32 + "A"}}, std::nullopt},
        {true, {{"APP_KORVALE_SWL_WITH", "SP9-XYZ"}}, std::nullopt},
        {true, {{"APP_KORVALE_SWL_WITH", "SP9\u00c4"}}, std::nullopt},
        {false, {{"SWL", "Y"}, {"APP_KORVALE_SWL_WITH", "SP9XYZ"}, {"NAME", "Jan"}}, Fields{{"NAME", "Jan"}}},
    };
    set_message_language(1);
    for (const Case& c : cases) {
        // A copy, because the function rewrites the map it is given.
        Fields fields = c.given;
        const auto applied = model::apply_swl_with_field(fields, c.listener);
        if (c.stored) {
            // The streamed part is evaluated only when the expectation fails, so error() is not
            // called on a result that holds a value.
            EXPECT_TRUE(applied.has_value()) << applied.error().message();
            EXPECT_EQ(fields, *c.stored);
        } else {
            ASSERT_FALSE(applied.has_value());
            EXPECT_EQ(applied.error().message(), kBadSwlWith);
        }
    }
    // The same refusal in the other language. The setting outlasts the call, so a test that
    // compares texts depends on the language set before it.
    set_message_language(0);
    Fields fields{{"APP_KORVALE_SWL_WITH", "SP-9"}};
    EXPECT_EQ(model::apply_swl_with_field(fields, true).error().message(), "Znak korespondenta: litery, cyfry i /.");
}

TEST(ListenerFields, OnlyASingleYEmptiesTheReceivedReport) {
    // Either case of the single letter counts; YES does not, though it begins with one. The last
    // row leaves the field out altogether, which is not the same input as the empty string before
    // it.
    for (const auto& [swl, cleared] : std::vector<std::pair<std::optional<std::string>, bool>>{
             {"Y", true}, {"y", true}, {"YES", false}, {"N", false}, {"", false}, {std::nullopt, false}}) {
        model::Qso q = store::testing::sample_qso();
        q.rst_rcvd = "599";
        if (swl) q.fields["SWL"] = *swl;
        model::clear_swl_rst_rcvd(q);
        EXPECT_EQ(q.rst_rcvd, cleared ? "" : "599") << swl.value_or("(none)");
    }
}

using ContactEdits = testing::ContactsTest;

TEST_F(ContactEdits, ANewContactCannotRestoreOrNameHeads) {
    Save restore{std::nullopt, store::testing::sample_qso(), {}, true};
    Save heads{std::nullopt, store::testing::sample_qso(), {"abc"}, false};
    for (Save* s : {&restore, &heads}) {
        EXPECT_EQ(error_of([&] { run_request(session(), *s); }), "new QSO cannot restore or reference existing heads");
        composition::HandledSession nowhere(dir_.path() / "missing", identities_.store);
        // Refused before any store is opened: a session without a logbook
        // gives the same text.
        EXPECT_EQ(error_of([&] { run_request(nowhere, *s); }), "new QSO cannot restore or reference existing heads");
    }
    // Also shows that founding the logbook writes no events of its own, so a plain zero is enough
    // here.
    EXPECT_EQ(event_count(), 0);
}

TEST_F(ContactEdits, ANewContactInAListenersLogbookIsMarkedHeardAndFilled) {
    make_listener();
    model::Qso q = store::testing::sample_qso();
    q.call = "DL1XYZ";
    q.rst_rcvd = "599";
    // A new contact has its locators trimmed and their case set by position: " jo62QM " becomes
    // JO62qm, and ko02md12 becomes KO02md12 with its last digits kept.
    q.gridsquare = " jo62QM ";
    q.my_gridsquare = "ko02md12";
    q.fields = {{"APP_KORVALE_SWL_WITH", " sp9xyz "}};
    auto s = open();
    const Uuid id = handlers::save_qso(s, Save{std::nullopt, q, {}, false});
    const model::Qso stored = current(id);
    EXPECT_EQ(stored.fields.at("SWL"), "Y");
    EXPECT_EQ(stored.fields.at("APP_KORVALE_SWL_WITH"), "SP9XYZ");
    EXPECT_EQ(stored.rst_rcvd, "");
    // Not among the fields sent, which held only the other station's call, so saving has filled it
    // in.
    EXPECT_EQ(stored.fields.at("DXCC"), "230");
    EXPECT_EQ(stored.gridsquare, "JO62qm");
    EXPECT_EQ(stored.my_gridsquare, "KO02md12");

    q.fields = {{"APP_KORVALE_SWL_WITH", "SP9-XYZ"}};
    EXPECT_EQ(error_of([&] { handlers::save_qso(s, Save{std::nullopt, q, {}, false}); }), kBadSwlWith);
}

TEST_F(ContactEdits, ANewContactInAnOrdinaryLogbookLosesTheListenerFields) {
    model::Qso q = store::testing::sample_qso();
    q.rst_rcvd = "599";
    q.fields = {{"SWL", "Y"}, {"APP_KORVALE_SWL_WITH", "SP9XYZ"}, {"NAME", "Jan"}};
    auto s = open();
    const model::Qso stored = current(handlers::save_qso(s, Save{std::nullopt, q, {}, false}));
    EXPECT_FALSE(stored.fields.contains("SWL"));
    EXPECT_FALSE(stored.fields.contains("APP_KORVALE_SWL_WITH"));
    EXPECT_EQ(stored.fields.at("NAME"), "Jan");
    // The report survives although SWL was sent as Y: in an ordinary logbook the mark is dropped
    // and must not empty the report on its way out.
    EXPECT_EQ(stored.rst_rcvd, "599");
}

TEST_F(ContactEdits, AnExistingContactIsWrittenAsSentUnlessAListenerMarkedItHeard) {
    model::Qso q = store::testing::sample_qso();
    q.call = "DL1XYZ";
    q.rst_rcvd = "599";
    q.gridsquare = "jo62QM";
    q.fields = {{"SWL", "y"}, {"APP_KORVALE_SWL_WITH", "sp9xyz"}};
    // Written straight through the store's writer, so the save below is the first to go through
    // the handler and meets a contact that already exists.
    const Uuid id = add();
    {
        auto s = open();
        handlers::save_qso(s, Save{id, q, heads(id), false});
    }
    const model::Qso ordinary = current(id);
    EXPECT_EQ(ordinary.fields, q.fields);  // no country fields either
    EXPECT_EQ(ordinary.gridsquare, "jo62QM");
    EXPECT_EQ(ordinary.rst_rcvd, "599");

    // The logbook changes its kind while the contact stays. The same q is sent again, so any
    // difference below comes from the listener setting alone.
    make_listener();
    {
        auto s = open();
        handlers::save_qso(s, Save{id, q, heads(id), false});
    }
    const model::Qso heard = current(id);
    EXPECT_EQ(heard.fields, (Fields{{"APP_KORVALE_SWL_WITH", "SP9XYZ"}, {"SWL", "Y"}}));
    EXPECT_EQ(heard.rst_rcvd, "");
    // The locator is still as sent: even for a contact marked heard, an edit does not tidy it as
    // saving a new contact does.
    EXPECT_EQ(heard.gridsquare, "jo62QM");

    // Without a Y the edit is stored untouched even in a listener's logbook, so sp9xyz stays in
    // small letters and the report stays 599. A new contact sent with N would have been marked Y
    // instead.
    for (const std::optional<std::string>& swl : {std::optional<std::string>("N"), std::optional<std::string>()}) {
        model::Qso sent = q;
        sent.fields = {{"APP_KORVALE_SWL_WITH", "sp9xyz"}};
        if (swl) sent.fields["SWL"] = *swl;
        auto s = open();
        handlers::save_qso(s, Save{id, sent, heads(id), false});
        EXPECT_EQ(current(id).fields, sent.fields);
        EXPECT_EQ(current(id).rst_rcvd, "599");
    }
}

TEST_F(ContactEdits, SavingAnUnknownContactOrStaleHeadsIsRefused) {
    auto s = open();
    EXPECT_EQ(error_of([&] {
                  // The heads are empty here, yet the refusal names the missing contact and not
                  // the heads.
                  handlers::save_qso(s, Save{new_uuid_v4(), store::testing::sample_qso(), {}, false});
              }),
              "QSO not found");
    const Uuid id = add();
    EXPECT_EQ(error_of([&] {
                  handlers::save_qso(s, Save{id, store::testing::sample_qso(1), {"stale"}, false});
              }),
              "stale or incomplete heads: read QSO and explicitly select current heads");
}

TEST_F(ContactEdits, ATrashedContactComesBackWithTheContentShownAndIsErasedFromTheTrashOnly) {
    const Uuid id = add();
    auto s = open();
    handlers::delete_qso(s, id, heads(id));
    EXPECT_TRUE(view(id).deleted);
    // The heads are current, so the refusal is due to the missing restore flag alone.
    EXPECT_EQ(error_of([&] {
                  handlers::save_qso(s, Save{id, store::testing::sample_qso(), heads(id), false});
              }),
              "deleted QSO requires restore");
    // Restoring writes the content sent with it, sample 4, and does not bring back what the
    // contact held when it was deleted.
    handlers::save_qso(s, Save{id, store::testing::sample_qso(4), heads(id), true});
    EXPECT_EQ(current(id), store::testing::sample_qso(4));

    // The contact is live again after the restore, so it has to be deleted once more before it can
    // be erased.
    EXPECT_EQ(error_of([&] { handlers::purge_qso(s, id, heads(id)); }), "only a QSO in the trash can be erased");
    handlers::delete_qso(s, id, heads(id));
    handlers::purge_qso(s, id, heads(id));
    EXPECT_EQ(error_of([&] { view(id); }), "QSO not found");
}

TEST_F(ContactEdits, SaveDeleteAndPurgeAnswerTheSnapshotAfterTheirChange) {
    const Uuid id = add();
    EXPECT_TRUE(run_request(session(), Save{id, store::testing::sample_qso(1), heads(id), false}).is_object());
    EXPECT_EQ(current(id), store::testing::sample_qso(1));
    EXPECT_TRUE(run_request(session(), Delete{id, heads(id)}).is_object());
    EXPECT_TRUE(view(id).deleted);
    EXPECT_TRUE(run_request(session(), Purge{id, heads(id)}).is_object());
    EXPECT_EQ(error_of([&] { view(id); }), "QSO not found");
    // One change for each of the three requests; the reads in between add none.
    EXPECT_EQ(changes(), 3);
}

TEST_F(ContactEdits, EmptyingTheTrashErasesTrashedContactsAndWritesNothingWhenEmpty) {
    const Uuid live = add();
    EXPECT_EQ(json::write_compact(run_request(session(), EmptyTrash{})), R"({"erased":0})");
    // Counted after one run on an empty trash, so the next run is measured alone and must not add
    // even a single event.
    const std::int64_t events = event_count();
    EXPECT_EQ(json::write_compact(run_request(session(), EmptyTrash{})), R"({"erased":0})");
    EXPECT_EQ(event_count(), events);

    const Uuid a = add_trashed(), b = add_trashed(store::testing::sample_qso(1));
    EXPECT_EQ(json::write_compact(run_request(session(), EmptyTrash{})), R"({"erased":2})");
    for (const Uuid& id : {a, b}) EXPECT_EQ(error_of([&] { view(id); }), "QSO not found");
    // Erasing the two trashed contacts must leave the live one readable.
    EXPECT_NE(model::current_qso(view(live)), nullptr);
    EXPECT_EQ(json::write_compact(run_request(session(), EmptyTrash{})), R"({"erased":0})");
}

TEST_F(ContactEdits, RestoringABatchChecksEveryIdBeforeWritingAny) {
    const Uuid a = add_trashed(store::testing::sample_qso(1)), b = add_trashed(store::testing::sample_qso(2));
    const Uuid live = add();
    const std::int64_t events = event_count();
    EXPECT_EQ(error_of([&] {
                  // The trashed a stands before the live contact, so a restore that checked and
                  // wrote one id at a time would already have brought a back. The unchanged event
                  // count and a still being deleted rule that out.
                  run_request(session(), RestoreContacts{{a, live, b}});
              }),
              "the selection holds a contact that is not in the trash");
    EXPECT_EQ(error_of([&] { run_request(session(), RestoreContacts{{a, new_uuid_v4()}}); }), "QSO not found");
    EXPECT_EQ(event_count(), events);
    EXPECT_TRUE(view(a).deleted);

    EXPECT_EQ(json::write_compact(run_request(session(), RestoreContacts{{b, a}})), R"({"restored":2})");
    // The ids were sent as b, a; each contact gets back its own content, whatever the order.
    EXPECT_EQ(current(a), store::testing::sample_qso(1));
    EXPECT_EQ(current(b), store::testing::sample_qso(2));
    EXPECT_EQ(json::write_compact(run_request(session(), RestoreContacts{})), R"({"restored":0})");
    set_message_language(0);
    // The batch above restored a, so it goes back to the trash; live is then the only id that can
    // cause the refusal.
    trash(a);
    EXPECT_EQ(error_of([&] {
                  run_request(session(), RestoreContacts{{a, live}});
              }),
              "wśród zaznaczonych jest łączność spoza kosza");
}

TEST_F(ContactEdits, ErasingABatchLeavesTheDecisionToTheEraser) {
    const Uuid a = add_trashed(), b = add_trashed(store::testing::sample_qso(1));
    const Uuid live = add();
    EXPECT_EQ(json::write_compact(run_request(session(), PurgeContacts{})), R"({"erased":0})");
    EXPECT_EQ(error_of([&] { run_request(session(), PurgeContacts{{a, new_uuid_v4()}}); }), "QSO not found");
    EXPECT_EQ(error_of([&] {
                  run_request(session(), PurgeContacts{{a, live}});
              }),
              "only a QSO in the trash can be erased");
    // The batch with the live contact erased nothing: had a been erased before the refusal, view
    // would throw "QSO not found" here.
    EXPECT_TRUE(view(a).deleted);
    EXPECT_EQ(json::write_compact(run_request(session(), PurgeContacts{{a, b}})), R"({"erased":2})");
    EXPECT_EQ(error_of([&] { view(b); }), "QSO not found");
}

TEST_F(ContactEdits, HistoryListsEditsNewestFirstWithoutConfirmations) {
    const Uuid id = add(store::testing::sample_qso(0));
    model::Qso changed = store::testing::sample_qso(1);
    changed.fields["QSL_RCVD"] = "Y";  // also a confirmation event
    {
        auto s = open();
        logbooks::write_qso_change(s, id, model::put_change(changed), heads(id));
    }
    trash(id);
    {
        auto s = open();
        logbooks::write_qso_change(s, id, model::restore_change(store::testing::sample_qso(2)), heads(id));
    }
    // The contact now has four edits, oldest first: put, put, delete, restore. The second put also
    // wrote a confirmation event, which would show up as a fifth entry if the history did not
    // leave it out.
    const json::Value reply = run_request(session(), History{id});
    ASSERT_TRUE(reply.is_array());
    std::vector<std::string> kinds;
    for (const json::Value& e : reply.items()) {
        const auto event = json::from_value<store::SignedEvent>(e);
        EXPECT_EQ(event.body.entity_id, id);
        kinds.emplace_back(model::change_kind_name(event.body.payload.kind()));
    }
    EXPECT_EQ(kinds, (std::vector<std::string>{"restore", "delete", "put", "put"}));
    // Both puts carry the same kind name, so the list of kinds cannot tell them apart. The event
    // type shows that the last entry is the one that created the contact.
    const auto last = json::from_value<store::SignedEvent>(reply.items().back());
    EXPECT_EQ(last.body.event_type, store::EventType::qso_created);
    // An unknown id is an error, not an empty history.
    EXPECT_EQ(error_of([&] { run_request(session(), History{new_uuid_v4()}); }), "QSO not found");
}

}  // namespace
}  // namespace korvale::dispatch
