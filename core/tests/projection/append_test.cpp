/*
 * Admits batches of signed events to a projection database and checks the rows they leave and the
 * message of each refusal. Events are built first, by create, edit or the book's append, and each
 * one extends its device's chain at once, before admission. A refused event therefore stays in the
 * book but not in the database, so later events of that device would lack their predecessor;
 * refusals use devices added for them. admit commits a batch and refused rolls one back. Some
 * tests change rows by SQL between batches to reach states that admission would not produce by
 * itself.
 */
#include "projection/append.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <tuple>

#include "model/view_json.hpp"
#include "projection/views.hpp"
#include "store/meta_keys.hpp"
#include "store/rows.hpp"
#include "store/support/errors.hpp"
#include "support/projection_db.hpp"

namespace korvale::projection {
namespace {

using namespace testing::names;

// A confirmation with one channel and one field, which replaces nothing and carries no match key.
model::Confirmation card() {
    model::Confirmation c;
    c.channel = "card_rcvd";
    c.fields = {{"QSL_RCVD", "Y"}};
    return c;
}

class Admission : public testing::ProjectionDb {
protected:
    // append_event works inside the caller's transaction, so the commit is made here. If it
    // throws, the transaction ends without a commit and the exception fails the test.
    void admit(const std::vector<Made>& events, const store::ProgressFn& progress = nullptr) {
        // An immediate transaction takes SQLite's write lock at the start, not at the first write.
        store::Transaction tx(c(), store::Transaction::Kind::immediate);
        append_event(c(), batch_of(events), progress);
        tx.commit();
    }
    // The message the batch is refused with; nothing of it stays.
    std::string refused(const std::vector<Made>& events) {
        // The count is taken before the batch and again after the rollback; equal counts show that
        // no node of the refused batch remained.
        const auto before = count("SELECT COUNT(*) FROM nodes");
        std::string message;
        {
            // The inner block ends the transaction without a commit, which rolls it back. The
            // second count must stay outside the block, or it would see nodes that were written
            // before the refusal.
            store::Transaction tx(c(), store::Transaction::Kind::immediate);
            // A batch that is admitted after all yields "no error", which then fails the caller's
            // comparison.
            message = store::testing::error_of([&] { append_event(c(), batch_of(events), nullptr); });
        }
        EXPECT_EQ(count("SELECT COUNT(*) FROM nodes"), before);
        return message;
    }
    // A contact without a row gives nullopt, which tells a removed view from one that is stored as
    // deleted.
    std::optional<model::QsoView> view(const Uuid& qso) {
        auto text = store::load_json_text_by_id(c(), store::Table::views, qso.to_string());
        if (!text) return std::nullopt;
        return json::from_text<model::QsoView>(*text);
    }
    // The state column reads 0 for a live contact, 1 for a deleted one and 2 for one in conflict.
    std::int64_t state(const Uuid& qso) { return count("SELECT state FROM views WHERE id='" + qso.to_string() + "'"); }
};

// Two devices edit one contact apart: both edits are heads, in digest
// order; an event naming both resolves it.
TEST_F(Admission, ConflictThenResolution) {
    const std::size_t other = add_device();
    const Uuid x = new_uuid_v4();
    Made a = create(0, x);
    Made b = edit(0, x, {a.digest}, 1);
    Made c2 = edit(other, x, {a.digest}, 2);
    // Digests are hashes of content with random ids, so their order differs from run to run. The
    // swap makes b the smaller one, and the fixed positions checked below then hold.
    if (c2.digest < b.digest) std::swap(b, c2);
    admit({a});
    // Both edits name a as their parent and neither names the other, so both remain heads.
    admit({b, c2});
    auto v = view(x);
    ASSERT_TRUE(v);
    ASSERT_EQ(v->variants.size(), 2u);
    EXPECT_EQ(v->variants[0].head, b.digest);
    EXPECT_EQ(v->variants[1].head, c2.digest);
    EXPECT_TRUE(v->conflict);
    EXPECT_FALSE(v->deleted);
    EXPECT_EQ(state(x), 2);

    // Naming both heads as parents leaves neither of them a head, so d alone carries the view and
    // state goes from 2 to 0.
    Made d = book_.append(0, EventType::conflict_resolved, x, model::put_change(sample_qso(3)), {b.digest, c2.digest});
    admit({d});
    v = view(x);
    ASSERT_TRUE(v);
    ASSERT_EQ(v->variants.size(), 1u);
    EXPECT_EQ(v->variants[0].head, d.digest);
    EXPECT_EQ(v->variants[0].author, book_.member(0).device.id);
    EXPECT_FALSE(v->conflict);
    EXPECT_EQ(state(x), 0);
    // ord follows the order of admission across batches and starts at 1, so four events take 1 to
    // 4.
    EXPECT_EQ(texts("SELECT digest FROM nodes ORDER BY ord"),
              (std::vector<std::string>{a.digest, b.digest, c2.digest, d.digest}));
    EXPECT_EQ(count("SELECT MIN(ord) FROM nodes"), 1);
    // Resolving the conflict does not invalidate the losing edits: all four nodes stay valid.
    EXPECT_EQ(count("SELECT COUNT(*) FROM nodes WHERE valid=1 AND stub=0 AND refused=0"), 4);
}

// Create A, delete B, restore C; then the three refused follow-ups.
TEST_F(Admission, DeleteAndRestoreRules) {
    const Uuid x = new_uuid_v4(), y = new_uuid_v4();
    Made a = create(0, x);
    Made b = book_.append(0, EventType::qso_deleted, x, model::delete_change(), {a.digest});
    admit({a, b});
    EXPECT_EQ(state(x), 1);
    EXPECT_TRUE(view(x)->deleted);
    // The restore names the delete as its parent and brings the contact's content with it, since a
    // delete holds none.
    Made c2 = book_.append(0, EventType::qso_restored, x, model::restore_change(sample_qso(1)), {b.digest});
    // A second contact is admitted too, to serve as the foreign parent in the last refusal.
    Made other = create(0, y);
    admit({c2, other});
    EXPECT_EQ(state(x), 0);

    const std::size_t dev = add_device();
    // The rule looks at the named parent, not at the contact's present state: x is live again, but
    // b is still a delete, so a plain edit cannot follow it.
    EXPECT_EQ(refused({edit(dev, x, {b.digest})}), "tombstone requires explicit restore");
    const std::size_t dev2 = add_device();
    EXPECT_EQ(
        refused({book_.append(dev2, EventType::qso_restored, x, model::restore_change(sample_qso(1)), {a.digest})}),
        "restore without delete parent");
    const std::size_t dev3 = add_device();
    std::vector<std::string> parents{c2.digest, other.digest};
    // Which digest is smaller varies, so the parents are put in ascending order. One of them
    // belongs to y, and that is enough for the refusal.
    std::sort(parents.begin(), parents.end());
    EXPECT_EQ(refused({book_.append(dev3, EventType::conflict_resolved, x, model::put_change(sample_qso(2)), parents)}),
              "parent belongs to different QSO");
}

// Every rule of admission and of the view phase, each on a fresh device
// (the batch is rolled back, so the store holds only what the case builds).
TEST_F(Admission, RuleMessages) {
    using Build = std::function<std::vector<Made>(std::size_t)>;
    // The rival is the one contact stored before the cases run. They borrow its creation as a
    // foreign predecessor, a foreign parent, a live contact or an event id already taken.
    const Uuid rival = new_uuid_v4();
    const std::size_t rival_dev = add_device();
    Made rival_root = create(rival_dev, rival);
    admit({rival_root});
    // A draft can be altered before it is signed, so each case gets a properly signed event that
    // breaks one rule.
    auto sign = [&](std::size_t dev, store::Event e) { return book_.sign(dev, std::move(e)); };
    // It has the length of a digest but names no stored event.
    const std::string nowhere(64, 'e');
    // Created, deleted and erased, in that order.
    const Build erased_contact = [&](std::size_t d) {
        const Uuid q = new_uuid_v4();
        Made a = create(d, q);
        Made del = book_.append(d, EventType::qso_deleted, q, model::delete_change(), {a.digest});
        // The purge lists the creation as the erased event and names the delete as its parent.
        Made purge = book_.append(d, EventType::qso_purged, q,
                                  model::purge_change({*store::erased_event_of(a.event, a.digest)}), {del.digest});
        return std::vector{a, del, purge};
    };
    // Each case holds a name, a builder and the expected message. The builders run in the loop at
    // the end, because each needs the number of a device added just for it.
    const std::vector<std::tuple<const char*, Build, std::string>> cases = {
        {"predecessor of a first event",
         [&](std::size_t d) {
             auto e = book_.draft(d, EventType::qso_created, new_uuid_v4(), model::put_change(sample_qso()));
             e.previous_event_hash = nowhere;
             return std::vector{sign(d, e)};
         },
         "first event has predecessor"},
        {"later event without previous",
         [&](std::size_t d) {
             // The creation a takes the first place in the chain, so the draft after it is a
             // second event and needs a predecessor.
             Made a = create(d, new_uuid_v4());
             auto e = book_.draft(d, EventType::qso_created, new_uuid_v4(), model::put_change(sample_qso()));
             e.previous_event_hash.reset();
             return std::vector{a, sign(d, e)};
         },
         "missing previous hash"},
        {"previous not stored",
         [&](std::size_t d) {
             auto e = book_.draft(d, EventType::qso_created, new_uuid_v4(), model::put_change(sample_qso()));
             // Sequence 2 is set by hand: as a first event the draft would be refused for having a
             // predecessor at all, and the lookup of that predecessor would not be reached.
             e.sequence = 2;
             e.previous_event_hash = nowhere;
             return std::vector{sign(d, e)};
         },
         "missing previous event; retry complete sync"},
        {"previous of another device",
         [&](std::size_t d) {
             auto e = book_.draft(d, EventType::qso_created, new_uuid_v4(), model::put_change(sample_qso()));
             e.sequence = 2;
             // The rival's creation is stored and has sequence 1, so the number 2 would fit it;
             // what breaks the chain is that another device wrote it.
             e.previous_event_hash = rival_root.digest;
             return std::vector{sign(d, e)};
         },
         "invalid author chain"},
        {"sequence gap",
         [&](std::size_t d) {
             Made a = create(d, new_uuid_v4());
             auto e = book_.draft(d, EventType::qso_created, new_uuid_v4(), model::put_change(sample_qso()));
             // The predecessor is a with sequence 1, so the next number must be 2; 3 leaves a gap
             // although the hash is right.
             e.sequence = 3;
             return std::vector{a, sign(d, e)};
         },
         "invalid author chain"},
        {"parent not stored", [&](std::size_t d) { return std::vector{edit(d, rival, {nowhere})}; },
         "missing QSO parent; retry complete sync"},
        {"parent of another contact",
         [&](std::size_t d) { return std::vector{edit(d, new_uuid_v4(), {rival_root.digest})}; },
         "parent belongs to different QSO"},
        {"parent is a purge",
         [&](std::size_t d) {
             // The purge alone is refused too, but with the message of the last case. Getting the
             // parent rule's message here shows that the events of the batch are checked before
             // the views are computed.
             auto events = erased_contact(d);
             events.push_back(edit(d, events.back().event.body.entity_id, {events.back().digest}));
             return events;
         },
         "an erased QSO cannot change again"},
        {"put over a delete",
         [&](std::size_t d) {
             // Parents may come from the same batch: the edit is judged against a delete that was
             // not stored when the batch began.
             const Uuid q = new_uuid_v4();
             Made a = create(d, q);
             Made del = book_.append(d, EventType::qso_deleted, q, model::delete_change(), {a.digest});
             return std::vector{a, del, edit(d, q, {del.digest})};
         },
         "tombstone requires explicit restore"},
        {"restore of a live contact",
         [&](std::size_t d) {
             // The rival was created and not deleted, so its creation is no delete that a restore
             // could follow.
             return std::vector{book_.append(d, EventType::qso_restored, rival, model::restore_change(sample_qso()),
                                             {rival_root.digest})};
         },
         "restore without delete parent"},
        {"parentless delete",
         [&](std::size_t d) {
             // No parents are passed, and an event without parents must be a creation.
             return std::vector{book_.append(d, EventType::qso_deleted, new_uuid_v4(), model::delete_change())};
         },
         "invalid or duplicate QSO creation"},
        {"parentless put that is no creation",
         [&](std::size_t d) {
             // The content is a put, as in a creation, but the type is an update, and the type
             // decides.
             return std::vector{
                 book_.append(d, EventType::qso_updated, new_uuid_v4(), model::put_change(sample_qso()))};
         },
         "invalid or duplicate QSO creation"},
        {"second creation of a contact", [&](std::size_t d) { return std::vector{create(d, rival)}; },
         "invalid or duplicate QSO creation"},
        {"event UUID under another digest",
         [&](std::size_t d) {
             auto e = book_.draft(d, EventType::qso_created, new_uuid_v4(), model::put_change(sample_qso()));
             // The event id is the rival's while the content differs, so one id would stand for
             // two digests.
             e.event_id = rival_root.event.body.event_id;
             return std::vector{sign(d, e)};
         },
         "event UUID equivocation"},
        {"two events at one position",
         [&](std::size_t d) {
             Made a = create(d, new_uuid_v4());
             // Both drafts are made before either is signed, so both take sequence 2 after a. Two
             // signed events at one place in a device's chain are a fork.
             auto e1 = book_.draft(d, EventType::qso_created, new_uuid_v4(), model::put_change(sample_qso()));
             auto e2 = book_.draft(d, EventType::qso_created, new_uuid_v4(), model::put_change(sample_qso(1)));
             return std::vector{a, sign(d, e1), sign(d, e2)};
         },
         "replica sequence fork"},
        {"an event twice",
         [&](std::size_t d) {
             // The same digest twice meets the unique index on events.id. That message is passed
             // on as SQLite words it, unlike the two cases before it.
             Made a = create(d, new_uuid_v4());
             return std::vector{a, a};
         },
         "UNIQUE constraint failed: events.id"},
        {"a purge as the head of a view", erased_contact, "erased contacts are rebuilt in full"},
    };
    for (const auto& [name, build, message] : cases) {
        SCOPED_TRACE(name);
        // A new device for each case keeps the chain of one refused batch from affecting the next.
        EXPECT_EQ(refused(build(add_device())), message);
    }
}

TEST_F(Admission, HeadWithoutStoredContentIsRefused) {
    const std::size_t other = add_device();
    const Uuid x = new_uuid_v4();
    Made a = create(0, x);
    // After this edit b is the contact's single head.
    Made b = edit(0, x, {a.digest});
    admit({a, b});
    // Events are stored under their digest. The row with the content goes, while the node that
    // makes b a head stays.
    c().execute_batch("DELETE FROM events WHERE id='" + b.digest + "'");
    // The new edit names a and not b, so b remains a head beside it. The view must then read b's
    // content, which is gone.
    EXPECT_EQ(refused({edit(other, x, {a.digest}, 2)}), "a valid event is missing its content");
}

// A violation on the nodes table's digest or ord has no wording of its own, and neither has an
// error of another kind, so the text comes back as it was.
TEST_F(Admission, UniqueViolationsOfOtherIndexesPassUnchanged) {
    for (const char* text :
         {"UNIQUE constraint failed: nodes.digest", "UNIQUE constraint failed: nodes.ord", "disk I/O error"}) {
        EXPECT_EQ(map_unique_violation(Error(text)).message(), text);
    }
}

// A confirmation belongs to a contact without being a version of it. The view's content, digest
// and state stay as they were, and its changed stamp alone moves, so readers that follow the stamp
// see the contact again.
TEST_F(Admission, ConfirmationsStampTheViewOnly) {
    const Uuid x = new_uuid_v4();
    Made a = create(0, x);
    admit({a});
    const auto before = texts("SELECT json || digest || state FROM views");
    const auto changed = count("SELECT changed FROM views");
    Made conf = book_.append(0, EventType::qso_confirmed, x, model::confirm_change(card()));
    admit({conf});
    EXPECT_EQ(texts("SELECT json || digest || state FROM views"), before);
    EXPECT_EQ(count("SELECT changed FROM views"), changed + 1);
    // The row takes its time and device from the event that carried the confirmation, and the
    // event's digest is its key.
    EXPECT_EQ(texts("SELECT digest || qso || channel || timestamp || device FROM confirmations"),
              (std::vector<std::string>{conf.digest + x.to_string() + "card_rcvd" + conf.event.body.timestamp +
                                        book_.member(0).device.id.to_string()}));
    EXPECT_EQ(texts("SELECT kind FROM nodes WHERE digest='" + conf.digest + "'"),
              (std::vector<std::string>{"confirm"}));
}

// A confirmation of an erased contact, or one whose chain is invalid, is
// admitted without a confirmation row.
TEST_F(Admission, ConfirmationsOfErasedOrInvalidNodesStoreNoRow) {
    const Uuid x = new_uuid_v4(), y = new_uuid_v4();
    Made a = create(0, x);
    admit({a});
    // The purge node is inserted by SQL because append_event refuses a batch that leaves a purge
    // as the head of a view. It names a as its parent, so the contact counts as erased.
    c().execute_batch("INSERT INTO nodes VALUES ('" + std::string(64, 'f') + "','" +
                      book_.member(0).device.id.to_string() + "',99,NULL,'" + x.to_string() + "','" +
                      new_uuid_v4().to_string() + "','[\"" + a.digest + "\"]','purge',0,0,1,0,99)");
    admit({book_.append(0, EventType::qso_confirmed, x, model::confirm_change(card()))});
    EXPECT_EQ(count("SELECT COUNT(*) FROM confirmations"), 0);

    // The second half uses its own device, so that marking b invalid spoils that device's chain
    // alone.
    const std::size_t dev = add_device();
    Made b = create(dev, y);
    admit({b});
    c().execute_batch("UPDATE nodes SET valid=0 WHERE digest='" + b.digest + "'");
    // The confirmation has no parents; b reaches it as the previous event of the same device, and
    // its invalidity passes along that link.
    Made conf = book_.append(dev, EventType::qso_confirmed, y, model::confirm_change(card()));
    admit({conf});
    EXPECT_EQ(count("SELECT COUNT(*) FROM confirmations"), 0);
    // The node is stored with valid=0, so the event was admitted and not refused.
    EXPECT_EQ(count("SELECT valid FROM nodes WHERE digest='" + conf.digest + "'"), 0);
}

// An edit of an invalid node is invalid too; a contact left without valid
// heads loses its row and the version of the views changes.
TEST_F(Admission, InvalidAncestryRemovesTheView) {
    const Uuid x = new_uuid_v4();
    Made a = create(0, x);
    admit({a});
    c().execute_batch("UPDATE nodes SET valid=0 WHERE digest='" + a.digest + "'");
    const auto version = store::load_json_text_by_id(c(), store::Table::meta, store::meta_key::views_version);
    // The new edit has the invalid a both as its parent and as its predecessor.
    Made b = edit(0, x, {a.digest});
    admit({b});
    EXPECT_EQ(count("SELECT valid FROM nodes WHERE digest='" + b.digest + "'"), 0);
    // Neither a nor b is valid, so no head is left and the row goes, instead of staying with an
    // empty list of variants.
    EXPECT_FALSE(view(x));
    EXPECT_NE(store::load_json_text_by_id(c(), store::Table::meta, store::meta_key::views_version), version);
}

// A delete may follow a delete, here from another device. The second names the first as its
// parent, so one head remains and there is no conflict.
TEST_F(Admission, DeleteOverDeleteIsAccepted) {
    const std::size_t other = add_device();
    const Uuid x = new_uuid_v4();
    Made a = create(0, x);
    Made b = book_.append(0, EventType::qso_deleted, x, model::delete_change(), {a.digest});
    Made c2 = book_.append(other, EventType::qso_deleted, x, model::delete_change(), {b.digest});
    admit({a, b, c2});
    EXPECT_EQ(state(x), 1);
    EXPECT_EQ(view(x)->variants.at(0).head, c2.digest);
}

TEST_F(Admission, EmptyBatchAdvancesTheCounterOnly) {
    std::vector<std::tuple<std::string, std::size_t, std::size_t>> calls;
    // With no events the start and the end of the work coincide, so progress is reported once, as
    // 0 of 0.
    admit({}, [&](std::string_view s, std::size_t d, std::size_t t) { calls.emplace_back(s, d, t); });
    // The second batch passes no progress function, which is allowed.
    admit({});
    EXPECT_EQ(calls, (std::vector<std::tuple<std::string, std::size_t, std::size_t>>{{"save", 0, 0}}));
    // Two empty batches bring the counter to 2, so it counts batches and not events.
    EXPECT_EQ(store::load_json_text_by_id(c(), store::Table::meta, store::meta_key::views_changed), "2");
    // The sum is zero only if both tables are empty: no event was stored and no bucket was
    // touched.
    EXPECT_EQ(count("SELECT COUNT(*) FROM events") + count("SELECT COUNT(*) FROM state_buckets"), 0);
}

TEST_F(Admission, ProgressEvery1024Events) {
    std::vector<Made> events;
    // 2500 is not a multiple of 1024, so the reports come at 0, 1024 and 2048, and the end adds
    // one at 2500.
    for (int i = 0; i < 2500; ++i) events.push_back(create(0, new_uuid_v4(), i));
    std::vector<std::tuple<std::string, std::size_t, std::size_t>> calls;
    admit(events, [&](std::string_view s, std::size_t d, std::size_t t) { calls.emplace_back(s, d, t); });
    EXPECT_EQ(calls, (std::vector<std::tuple<std::string, std::size_t, std::size_t>>{
                         {"save", 0, 2500}, {"save", 1024, 2500}, {"save", 2048, 2500}, {"save", 2500, 2500}}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM views"), 2500);
    // One batch stamps all its views with the same value, however many events it holds.
    EXPECT_EQ(count("SELECT COUNT(DISTINCT changed) FROM views"), 1);
}

// The buckets of the new events and of the recomputed views become dirty.
TEST_F(Admission, MarksBucketsDirty) {
    const Uuid x = new_uuid_v4();
    Made a = create(0, x);
    admit({a});
    // A bucket is named by the first two characters of the event's digest or of the contact's id,
    // so an id that begins with 3f falls in views:3f. A null hash marks the bucket as one to
    // compute again.
    EXPECT_EQ(texts("SELECT tbl || ':' || bucket FROM state_buckets WHERE hash IS NULL ORDER BY tbl, bucket"),
              (std::vector<std::string>{"events:" + a.digest.substr(0, 2), "views:" + x.to_string().substr(0, 2)}));
}

TEST_F(Admission, NodesReadBack) {
    const Uuid x = new_uuid_v4();
    Made a = create(0, x);
    Made b = edit(0, x, {a.digest});
    admit({a, b});
    const auto node = read_node(c(), b.digest);
    ASSERT_TRUE(node);
    // In this chain the predecessor and the parent are the same event, but they are kept apart:
    // one links the device's events, the other the contact's versions.
    EXPECT_EQ(node->previous, a.digest);
    EXPECT_EQ(node->parents, std::vector<std::string>{a.digest});
    EXPECT_EQ(node->sequence, 2u);
    EXPECT_EQ(node->kind, "put");
    EXPECT_FALSE(node->creation);
    // An unknown digest gives an empty result, not an error.
    EXPECT_FALSE(read_node(c(), std::string(64, '0')));
    // A kind that is not recognised is read as a put.
    c().execute_batch("UPDATE nodes SET kind='odd' WHERE digest='" + a.digest + "'");
    EXPECT_EQ(read_node(c(), a.digest)->kind, "put");
    // Parents must be a JSON list of texts. A number in it throws, so a damaged link is not
    // dropped unnoticed.
    c().execute_batch("UPDATE nodes SET parents='[1]' WHERE digest='" + a.digest + "'");
    EXPECT_NE(store::testing::error_of([&] { read_node(c(), a.digest); }), "no error");
}

}  // namespace
}  // namespace korvale::projection
