/*
 * Drives write_qso_change against an open logbook and checks what one write leaves behind: the
 * signed events, the contact's heads, the stored confirmations and the error text. Most tests read
 * the current heads, pass them back as the expected ones and then compare the returned event with
 * the stored state, because a write is accepted only with the exact set of current heads. Contact
 * events move those heads, while confirmation events join the device chain without touching them.
 * Refused writes are followed by checks that the event count and the chain are as before. The last
 * tests cover the limits on pending events, the capacity counts and the split of carried
 * confirmations.
 */
#include "logbooks/write.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "base/hash.hpp"
#include "crypto/envelope.hpp"
#include "crypto/identity.hpp"
#include "crypto/keys.hpp"
#include "json/json.hpp"
#include "logbooks/events.hpp"
#include "logbooks/store.hpp"
#include "logbooks/support/open_logbook.hpp"
#include "model/operating_json.hpp"
#include "projection/confirmations.hpp"
#include "projection/project.hpp"
#include "store/authorize.hpp"
#include "store/meta_keys.hpp"
#include "store/replicated.hpp"
#include "store/rows.hpp"
#include "store/support/errors.hpp"
#include "store/support/identity_store.hpp"
#include "store/support/logbook.hpp"
#include "store/support/temp_folder.hpp"

namespace korvale::logbooks {
namespace {

using store::EventType;
using store::SignedEvent;
using store::testing::full_error_of;
using store::testing::sample_qso;

using WriteQso = testing::OpenLogbook;
using testing::digest_of;
using testing::Peer;

// Two orders are checked here. The sequence and previous_event_hash link the events of the device
// across contacts, while parents link the versions of one contact, so a second contact continues
// the chain yet starts with no parents.
TEST_F(WriteQso, EventsContinueTheDeviceChainWithinAndAcrossWrites) {
    const Uuid first = new_uuid_v4();
    const SignedEvent created = write_qso_change(s(), first, model::put_change(sample_qso()), {});
    EXPECT_EQ(created.body.sequence, 1u);
    EXPECT_FALSE(created.body.previous_event_hash);
    EXPECT_EQ(created.body.event_type, EventType::qso_created);
    EXPECT_TRUE(created.body.parents.empty());
    EXPECT_EQ(created.body.format, "korvale.event/1");
    // The form is that of "2024-05-01T09:59:59Z": 10 characters of date, the T, 8 of time and the
    // Z make 20.
    EXPECT_EQ(created.body.timestamp.size(), 20u);
    EXPECT_EQ(created.body.timestamp.back(), 'Z');

    // One write, two events: the contact without its LoTW fields, then the
    // confirmation that carries them, stamped with the contact's match key.
    model::Qso qso = sample_qso(1);
    qso.fields["LOTW_QSL_RCVD"] = "Y";
    qso.fields["LOTW_QSLRDATE"] = "20240502";
    qso.fields["COUNTY"] = "X";
    const Uuid second = new_uuid_v4();
    const SignedEvent result = write_qso_change(s(), second, model::put_change(qso), {});
    const auto events = events_of(second);
    ASSERT_EQ(events.size(), 2u);
    // When a write makes both a contact event and a confirmation, the caller gets the contact
    // event, not the last one appended.
    EXPECT_EQ(events[0], result);
    EXPECT_EQ(result.body.sequence, 2u);
    EXPECT_EQ(result.body.previous_event_hash, digest_of(created));
    const auto& stored = std::get<model::PutChange>(result.body.payload.value).qso;
    EXPECT_EQ(stored.fields, (std::map<std::string, std::string>{{"COUNTY", "X"}}));

    const SignedEvent& confirmed = events[1];
    EXPECT_EQ(confirmed.body.event_type, EventType::qso_confirmed);
    EXPECT_EQ(confirmed.body.sequence, 3u);
    // The confirmation links to the contact event written just before it in the same write, so the
    // chain runs 1, 2, 3 without a gap.
    EXPECT_EQ(confirmed.body.previous_event_hash, digest_of(result));
    EXPECT_EQ(confirmed.body.timestamp, result.body.timestamp);
    EXPECT_TRUE(confirmed.body.parents.empty());
    const auto& record = std::get<model::ConfirmChange>(confirmed.body.payload.value).confirmation;
    EXPECT_EQ(record.channel, "lotw_rcvd");
    EXPECT_EQ(record.fields,
              (std::map<std::string, std::string>{{"LOTW_QSLRDATE", "20240502"}, {"LOTW_QSL_RCVD", "Y"}}));
    EXPECT_EQ(record.matched, projection::confirmation_match_key(qso));
    // The confirmation is the newest event of this contact but not a head. A later edit must
    // therefore name the contact event, not the confirmation.
    EXPECT_EQ(heads(second), std::vector<std::string>{digest_of(result)});
}

TEST_F(WriteQso, TheWriterTakesOneTimestampCutToWholeSeconds) {
    // The nanoseconds are one short of the next second, so rounding instead of cutting would give
    // 10:00:00.
    FixedClock clock(UtcTime{1714557599, 999'999'999});  // 2024-05-01T09:59:59.999999999Z
    const SignedEvent e = write_qso_change(s(), new_uuid_v4(), model::put_change(sample_qso()), {}, {}, clock);
    EXPECT_EQ(e.body.timestamp, "2024-05-01T09:59:59Z");
}

TEST_F(WriteQso, RulesRefuseEachWrongChange) {
    const Uuid live = create();
    const Uuid trashed = create(sample_qso(2));
    // The trashed contact now has the deletion as its head, so the case that puts into the trash
    // must read its heads after this write.
    write_qso_change(s(), trashed, model::delete_change(), heads(trashed));
    const std::string h = heads(live).front();
    model::Qso bad = sample_qso();
    bad.call = "";

    const std::string stale = "stale or incomplete heads: read QSO and explicitly select current heads";
    struct Case {
        const char* name;
        Uuid id;
        model::Change change;
        std::vector<std::string> expected;
        std::string message;
    };
    // Where a case is meant to reach a later rule, its heads are right for its contact, or empty
    // for an unknown one; otherwise the stale heads message would come first. The confirm case
    // passes no heads for a live contact and still gets its own message, which shows that this
    // kind of change is refused before the heads are compared.
    const Case cases[] = {
        {"heads for an unknown contact", new_uuid_v4(), model::put_change(sample_qso()), {h}, stale},
        {"no heads for a known contact", live, model::put_change(sample_qso()), {}, stale},
        {"a head given twice", live, model::put_change(sample_qso()), {h, h}, stale},
        {"a head that is not current", live, model::put_change(sample_qso()), {std::string(64, 'a')}, stale},
        {"put into the trash", trashed, model::put_change(sample_qso()), heads(trashed),
         "deleted QSO requires restore"},
        {"delete of an unknown contact", new_uuid_v4(), model::delete_change(), {}, "cannot delete absent QSO"},
        {"restore of an unknown contact",
         new_uuid_v4(),
         model::restore_change(sample_qso()),
         {},
         "restore requires a tombstone"},
        {"restore of a live contact", live, model::restore_change(sample_qso()), {h}, "restore requires a tombstone"},
        {"invalid contact", live, model::put_change(bad), {h}, model::validate_qso(bad).error().full_text()},
        {"purge", live, model::purge_change({}), {h}, "erasing goes through Store::purge"},
        {"confirm",
         live,
         model::confirm_change({"card_rcvd", {{"QSL_RCVD", "Y"}}, {}, {}}),
         {},
         "a confirmation is written with its contact"},
    };
    const auto events_before = count("SELECT COUNT(*) FROM events");
    for (const Case& c : cases) {
        EXPECT_EQ(full_error_of([&] { write_qso_change(s(), c.id, c.change, c.expected); }), c.message) << c.name;
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM events"), events_before);
    // A refusal must also end its transaction, or the next write on this connection would start
    // inside the old one.
    EXPECT_FALSE(s().connection.in_transaction());
}

TEST_F(WriteQso, PurgeAndConfirmFailBeforeTheIdentityChecks) {
    // The contact has to be created while the keys are still in secure storage, since the writes
    // after their removal are meant to fail.
    const Uuid id = create();
    // Secure storage no longer holds this device's keys.
    storage_.store->remove(store::load_identity(s().connection).secret_id);
    // The purge message appears although the keys are gone, so the kind of change is judged first.
    // The put below gets past that point and must not end with the same message.
    EXPECT_EQ(full_error_of([&] { write_qso_change(s(), id, model::purge_change({}), heads(id)); }),
              "erasing goes through Store::purge");
    EXPECT_NE(full_error_of([&] { write_qso_change(s(), id, model::put_change(sample_qso()), heads(id)); }),
              "erasing goes through Store::purge");
}

TEST_F(WriteQso, TrashRestoreAndTrashAgain) {
    const Uuid id = create();
    const auto h1 = heads(id);
    const SignedEvent deleted = write_qso_change(s(), id, model::delete_change(), h1);
    EXPECT_EQ(deleted.body.event_type, EventType::qso_deleted);
    // The parents of a new contact event are the heads the caller named, which ties the deletion
    // to the version it removes.
    EXPECT_EQ(deleted.body.parents, h1);
    EXPECT_TRUE(load_qso_view(s(), id).deleted);

    // Deleting what is in the trash passes and chains onto the trash's head.
    const auto h2 = heads(id);
    const SignedEvent again = write_qso_change(s(), id, model::delete_change(), h2);
    EXPECT_EQ(again.body.event_type, EventType::qso_deleted);
    EXPECT_EQ(again.body.parents, h2);

    // The heads are read again because the second deletion replaced h2. Restoring with h2 would be
    // refused as stale.
    const SignedEvent restored = write_qso_change(s(), id, model::restore_change(sample_qso(4)), heads(id));
    EXPECT_EQ(restored.body.event_type, EventType::qso_restored);
    const auto view = load_qso_view(s(), id);
    EXPECT_FALSE(view.deleted);
    EXPECT_EQ(*model::current_qso(view), sample_qso(4));
}

TEST_F(WriteQso, ChangingOnlyAConfirmationWritesOnlyTheConfirmation) {
    model::Qso qso = sample_qso();
    // "N" is a value, not a blank, so this creation already stores a card_rcvd record for the edit
    // to replace.
    qso.fields["QSL_RCVD"] = "N";
    const Uuid id = create(qso);
    const auto before = heads(id);
    const auto card = projection::qso_confirmations(s().connection, id).at(id).at("card_rcvd");

    qso.fields["QSL_RCVD"] = "Y";
    // Apart from QSL_RCVD the contact equals the stored one, so no contact event is written and
    // the returned event is the confirmation itself.
    const SignedEvent e = write_qso_change(s(), id, model::put_change(qso), before);
    EXPECT_EQ(e.body.event_type, EventType::qso_confirmed);
    EXPECT_TRUE(e.body.parents.empty());
    const auto& record = std::get<model::ConfirmChange>(e.body.payload.value).confirmation;
    EXPECT_EQ(record.channel, "card_rcvd");
    // The record names the digests the channel held before the write, which is why card is read
    // ahead of the edit. They tell which earlier records this one takes the place of.
    EXPECT_EQ(record.replaces, card.digests);
    EXPECT_FALSE(record.matched);  // cards are never stamped
    // Unchanged heads are also what lets the clearing write below pass the same before set again.
    EXPECT_EQ(heads(id), before);
    EXPECT_EQ(projection::qso_confirmations(s().connection, id).at(id).at("card_rcvd").fields.at("QSL_RCVD"), "Y");

    // Clearing the channel replaces what the stored state holds with nothing.
    const auto held = projection::qso_confirmations(s().connection, id).at(id).at("card_rcvd").digests;
    // Leaving the field out of the contact is how a channel is cleared: the write compares with
    // the stored state and records the channel with no fields. The channel's digests have to be
    // read before that write, as it changes them.
    qso.fields.erase("QSL_RCVD");
    const SignedEvent cleared = write_qso_change(s(), id, model::put_change(qso), before);
    const auto& clear = std::get<model::ConfirmChange>(cleared.body.payload.value).confirmation;
    EXPECT_TRUE(clear.fields.empty());
    EXPECT_EQ(clear.replaces, held);
}

TEST_F(WriteQso, BlankConfirmationValuesLeaveTheContactAndMakeNoRecord) {
    model::Qso qso = sample_qso();
    // The value mixes a space, a tab and the ideographic space U+3000, so blank is not limited to
    // ASCII whitespace. The field makes no confirmation event and does not stay in the contact's
    // own fields either.
    qso.fields["EQSL_QSL_RCVD"] = " \t\u3000";
    const Uuid id = create(qso);
    const auto events = events_of(id);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(std::get<model::PutChange>(events[0].body.payload.value).qso.fields.empty());
}

TEST_F(WriteQso, AnEditThatDropsAConfirmationFieldClearsItsChannel) {
    model::Qso qso = sample_qso();
    qso.fields["LOTW_QSL_RCVD"] = "Y";
    const Uuid id = create(qso);
    // The call changes and LoTW is cleared: the contact event comes first,
    // then the clearing record stamped with nothing (it has no fields).
    model::Qso edited = sample_qso();
    edited.call = "OK1AB";
    const SignedEvent e = write_qso_change(s(), id, model::put_change(edited), heads(id));
    EXPECT_EQ(e.body.event_type, EventType::qso_updated);
    const auto events = events_of(id);
    // The creation wrote a contact event and a LoTW confirmation, and the edit wrote the same pair
    // again, so the clearing record is the fourth event, at index 3.
    ASSERT_EQ(events.size(), 4u);
    const auto& record = std::get<model::ConfirmChange>(events[3].body.payload.value).confirmation;
    EXPECT_EQ(record.channel, "lotw_rcvd");
    EXPECT_TRUE(record.fields.empty());
    EXPECT_FALSE(record.matched);
}

TEST_F(WriteQso, AConflictIsSettledOnlyWithAllItsHeads) {
    const Uuid id = create();
    const std::string h0 = heads(id).front();
    Peer peer = add_peer();
    model::Qso theirs = sample_qso(5);
    // Our edit lands first; the portable's edit of the same version arrives after.
    write_qso_change(s(), id, model::put_change(sample_qso(6)), {h0});
    // Both edits name h0 as their parent, and neither names the other, so both remain heads and
    // the contact is in conflict.
    land(peer, EventType::qso_updated, id, model::put_change(theirs), {h0});
    const auto both = heads(id);
    ASSERT_EQ(both.size(), 2u);
    EXPECT_TRUE(load_qso_view(s(), id).conflict);
    EXPECT_TRUE(std::is_sorted(both.begin(), both.end()));

    // Naming one of the two heads is refused, since the write would otherwise settle the conflict
    // without regard to the other version.
    EXPECT_EQ(full_error_of([&] { write_qso_change(s(), id, model::put_change(sample_qso(7)), {both[0]}); }),
              "stale or incomplete heads: read QSO and explicitly select current heads");
    // The heads are passed in reverse on purpose: the order given does not matter, and the stored
    // parents come out sorted, equal to both. The same put_change gives conflict_resolved here
    // because it joins two heads.
    const SignedEvent settled = write_qso_change(s(), id, model::put_change(sample_qso(7)), {both[1], both[0]});
    EXPECT_EQ(settled.body.event_type, EventType::conflict_resolved);
    EXPECT_EQ(settled.body.parents, both);
    const auto view = load_qso_view(s(), id);
    EXPECT_FALSE(view.conflict);
    EXPECT_EQ(*model::current_qso(view), sample_qso(7));
}

TEST_F(WriteQso, AFailingHookLeavesNothingAndTheChainContinuesFromTheSameHead) {
    const SignedEvent first = write_qso_change(s(), new_uuid_v4(), model::put_change(sample_qso()), {});
    const Uuid id = new_uuid_v4();
    const auto before = count("SELECT COUNT(*) FROM events");
    // The hook throws from inside the write, so its exception must reach the caller with its own
    // text and undo the events of that write.
    EXPECT_EQ(full_error_of([&] {
                  write_qso_change(s(), id, model::put_change(sample_qso()), {},
                                   [](store::Connection&) { throw Error("hook says no"); });
              }),
              "hook says no");
    EXPECT_EQ(count("SELECT COUNT(*) FROM events"), before);
    EXPECT_EQ(full_error_of([&] { load_qso_view(s(), id); }), "QSO not found");
    // The same id is written again with no heads, which works only if the failed attempt left no
    // trace of the contact. Sequence 2 shows that it used up no number.
    const SignedEvent next = write_qso_change(s(), id, model::put_change(sample_qso()), {});
    EXPECT_EQ(next.body.sequence, 2u);
    EXPECT_EQ(next.body.previous_event_hash, digest_of(first));
}

TEST_F(WriteQso, AFullDiskIsSaidInWordsAndLeavesTheLogWhole) {
    write_qso_change(s(), new_uuid_v4(), model::put_change(sample_qso()), {});
    const auto events = count("SELECT COUNT(*) FROM events");
    // The file may not grow: a contact that needs new pages meets a full disk.
    s().connection.execute_batch("PRAGMA max_page_count=" + std::to_string(count("PRAGMA page_count")));
    // Sixteen fields of 4000 characters add 64,000 bytes, so the contact cannot fit in the pages
    // the file already has.
    model::Qso big = sample_qso(1);
    for (int i = 0; i < 16; ++i) big.fields["APP_TEST_PAD_" + std::to_string(i)] = std::string(4000, 'x');
    const Uuid id = new_uuid_v4();
    // Both languages are tried on the same full file, so the second pass also shows that a failed
    // write can be repeated with the same result. Here 1 selects English and 0 Polish.
    for (const std::uint8_t english : {1, 0}) {
        set_message_language(english);
        EXPECT_EQ(store::testing::error_of([&] { write_qso_change(s(), id, model::put_change(big), {}); }),
                  english ? "The disk is full — nothing was saved, and the logbook is whole. Free some disk space "
                            "and try again."
                          : "Dysk jest pełny — nic nie zapisano, dziennik jest cały. Zwolnij miejsce na dysku i "
                            "spróbuj ponownie.");
    }
    EXPECT_FALSE(s().connection.in_transaction());
    EXPECT_EQ(count("SELECT COUNT(*) FROM events"), events);
    EXPECT_EQ(full_error_of([&] { load_qso_view(s(), id); }), "QSO not found");

    // Room again: the same contact saves, and continues the chain.
    s().connection.execute_batch("PRAGMA max_page_count=1073741823");
    // The first contact took sequence 1 and the two failed attempts took none, so this one gets 2.
    EXPECT_EQ(write_qso_change(s(), id, model::put_change(big), {}).body.sequence, 2u);
    EXPECT_EQ(load_qso_view(s(), id).variants.size(), 1u);
}

TEST_F(WriteQso, LogEntryHookChecksRejectionAndSettingsAndStoresTheOutcome) {
    model::Operating prepared;
    prepared.station_callsign = "SP5ABC";
    store::put_meta(s().connection, store::meta_key::operating, prepared);
    model::Operating next = prepared;
    next.serial = 2;
    // In order, the hook holds the key whose presence refuses the save, the settings and the
    // activity that must still be in force, the settings to store on success, and the key and
    // value that record the outcome. The lambda captures prepared and next by reference, so it
    // must not outlive them.
    const auto hook_for = [&](std::string submission) {
        return LogEntryHook{"desktop/rejected/" + submission,
                            prepared,
                            std::nullopt,
                            next,
                            "desktop/logged/" + submission,
                            "digest-" + submission};
    };

    store::put_meta(s().connection, "desktop/rejected/a", std::string("x"));
    const Uuid a = new_uuid_v4();
    EXPECT_EQ(full_error_of([&] { write_qso_change(s(), a, model::put_change(sample_qso()), {}, hook_for("a")); }),
              "save attempt was rejected");
    // The refused save stored no contact, so the attempts below can use the same id with no heads.
    EXPECT_EQ(full_error_of([&] { load_qso_view(s(), a); }), "QSO not found");

    // The settings in force changed after the entry was prepared.
    set_message_language(1);
    model::Operating moved = prepared;
    moved.my_gridsquare = "KO02";
    store::put_meta(s().connection, store::meta_key::operating, moved);
    EXPECT_EQ(full_error_of([&] { write_qso_change(s(), a, model::put_change(sample_qso()), {}, hook_for("b")); }),
              "Station settings changed before saving. Check them and save again.");
    set_message_language(0);
    EXPECT_EQ(full_error_of([&] { write_qso_change(s(), a, model::put_change(sample_qso()), {}, hook_for("b")); }),
              "Ustawienia stacji zmieniły się przed zapisem. Sprawdź je i zapisz ponownie.");
    // Puts back the settings the hook expects, so that the activity is the one difference left for
    // the next attempt.
    store::put_meta(s().connection, store::meta_key::operating, prepared);

    // An activity that appeared since then counts as a change too.
    store::put_meta_json(s().connection, store::meta_key::active_activity, R"({"name":"SOTA","id":"x"})");
    EXPECT_NE(full_error_of([&] { write_qso_change(s(), a, model::put_change(sample_qso()), {}, hook_for("b")); }), "");
    LogEntryHook with_activity = hook_for("b");
    // The members stand in another order than in the stored text, and the save still passes: the
    // activity is compared by content, not by its spelling.
    with_activity.activity = json::parse_value(R"({"id":"x","name":"SOTA"})");
    write_qso_change(s(), a, model::put_change(sample_qso()), {}, with_activity);
    // The contact, the new settings with serial 2 and the digest under the logged key are all in
    // place after the one write.
    EXPECT_EQ(store::load_meta<model::Operating>(s().connection, store::meta_key::operating), next);
    EXPECT_EQ(store::load_meta<std::string>(s().connection, "desktop/logged/b"), "digest-b");
}

TEST(EventLimits, PendingDependenciesAreBoundedByCountThenBySize) {
    store::testing::Logbook book;
    const auto dev = book.add_device();
    // The bound counts events; it does not look at what they are.
    const SignedEvent one =
        book.append(dev, EventType::qso_created, new_uuid_v4(), model::put_change(sample_qso())).event;
    // A list of exactly kPendingEventLimit events passes, and one more is refused, so the limit
    // itself is still allowed. Copies of one event are enough because repeats are counted too.
    std::vector<SignedEvent> events(kPendingEventLimit, one);
    EXPECT_NO_THROW(check_pending_dependencies(events));
    events.push_back(one);
    EXPECT_EQ(full_error_of([&] { check_pending_dependencies(events); }), "pending dependencies exceed 16384 events");

    model::Qso big = sample_qso();
    big.comment = std::string(2 * 1024 * 1024, 'x');
    std::vector<SignedEvent> heavy;
    for (int i = 0; i < 7; ++i)
        heavy.push_back(book.append(dev, EventType::qso_created, new_uuid_v4(), model::put_change(big)).event);
    EXPECT_NO_THROW(check_pending_dependencies(heavy));  // about 14 MiB
    // The comments alone now make 8 × 2 MiB = 16 MiB, and the rest of each event takes the total
    // over the limit. With only eight events the count limit plays no part.
    heavy.push_back(heavy.back());
    EXPECT_EQ(full_error_of([&] { check_pending_dependencies(heavy); }), "pending dependencies exceed 16 MiB");
}

// A contact takes one event, and one more per confirmation channel its
// fields fill; the room for a list of new contacts counts those events.
TEST(ContactRoom, CountsTheEventsEachNewContactTakes) {
    // In paper, QSL_RCVD and QSLRDATE share one channel and QSL_SENT fills another, so it takes 1
    // + 2 = 3 events. In services, three channels are filled and the blank one is left out, which
    // gives 1 + 3 = 4.
    model::Qso plain = sample_qso(0), paper = sample_qso(1), services = sample_qso(2);
    paper.fields["QSL_RCVD"] = "Y";
    paper.fields["QSLRDATE"] = "20240510";
    paper.fields["QSL_SENT"] = "Y";
    services.fields["LOTW_QSL_RCVD"] = "Y";
    services.fields["EQSL_QSL_SENT"] = "Y";
    services.fields["DCL_QSL_SENT"] = "Y";
    services.fields["QSL_SENT_VIA"] = " ";  // blank: no channel
    EXPECT_EQ(creation_event_count(plain), 1u);
    EXPECT_EQ(creation_event_count(paper), 3u);
    EXPECT_EQ(creation_event_count(services), 4u);

    const std::vector<model::Qso> list{plain, paper, services};  // 1 + 3 + 4 = 8 events
    struct Case {
        std::uint64_t events_left, room;
    };
    // If the whole list fits, the answer is the number of events left, as with 9 or 8. Otherwise
    // it is how many contacts fit in list order: with 7 left, plain and paper take 4, the
    // remaining 3 are too few for services, and the room is 2. With 3 left, paper no longer fits
    // after plain, so the room is 1.
    for (const Case& c :
         std::vector<Case>{{2'000'000, 2'000'000}, {9, 9}, {8, 8}, {7, 2}, {4, 2}, {3, 1}, {1, 1}, {0, 0}}) {
        EXPECT_EQ(contact_room(list, c.events_left), c.room) << c.events_left;
        // The dialog refuses the file exactly when its events do not fit.
        EXPECT_EQ(list.size() > contact_room(list, c.events_left), c.events_left < 8) << c.events_left;
    }
    EXPECT_EQ(contact_room({}, 10), 10u);
}

TEST_F(WriteQso, RemainingCapacityCountsEveryNode) {
    const auto before = remaining_event_capacity(s().connection);
    EXPECT_EQ(before, static_cast<std::uint64_t>(store::kCollectionEventLimit) -
                          static_cast<std::uint64_t>(count("SELECT COUNT(*) FROM nodes")));
    model::Qso qso = sample_qso();
    qso.fields["QSL_SENT"] = "Y";
    create(qso);
    // The contact and its card_sent confirmation each take a node, so one creation lowers the
    // capacity by 2.
    EXPECT_EQ(remaining_event_capacity(s().connection), before - 2);
}

// A record is carried when its channel has the same fields in previous. LoTW matches; card_rcvd
// changed from Y to N, eqsl_rcvd has no earlier entry, and the empty card_sent has none either, so
// these three go to others in their input order. A missing channel is thus not taken as equal to
// an empty record.
TEST(SplitCarried, KeepsOrderAndCarriesOnlyEqualChannels) {
    const ChannelFields previous{{"card_rcvd", {{"QSL_RCVD", "Y"}}}, {"lotw_rcvd", {{"LOTW_QSL_RCVD", "Y"}}}};
    std::vector<model::Confirmation> records{{"lotw_rcvd", {{"LOTW_QSL_RCVD", "Y"}}, {}, {}},
                                             {"card_rcvd", {{"QSL_RCVD", "N"}}, {}, {}},
                                             {"eqsl_rcvd", {{"EQSL_QSL_RCVD", "Y"}}, {}, {}},
                                             {"card_sent", {}, {}, {}}};
    auto [carried, others] = split_carried_confirmations(records, previous);
    ASSERT_EQ(carried.size(), 1u);
    EXPECT_EQ(carried[0].channel, "lotw_rcvd");
    ASSERT_EQ(others.size(), 3u);
    EXPECT_EQ(others[0].channel, "card_rcvd");
    EXPECT_EQ(others[2].channel, "card_sent");
}

}  // namespace
}  // namespace korvale::logbooks
