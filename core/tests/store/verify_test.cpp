/*
 * Checks how a set of signed contact events is verified and turned into nodes, views,
 * confirmations and erased digests. A test fills a Logbook with devices and events, where an event
 * names its parents by digest, then runs the set through verify and compares the result or the
 * error text. Two kinds of failure are kept apart: a malformed set throws an Error, while a
 * contradicting purge or an event past a revocation frontier stays in the result as a refused or
 * invalid node. Several tests erase events from the front of the set or index into it, so they
 * depend on events being stored in the order they were appended.
 */
#include "store/verify.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "store/authorize.hpp"
#include "support/errors.hpp"
#include "support/logbook.hpp"

namespace korvale::store {
namespace {

using model::delete_change;
using model::put_change;
using model::restore_change;
using testing::error_of;
using testing::Logbook;
using testing::Made;
using testing::sample_qso;


// Runs without a progress callback and in sequence unless a test passes its own Parallelism. The
// book is const, so a test can verify it, change its set and verify again.
VerifiedEventSet verify(const Logbook& book, const Parallelism& p = Parallelism::sequential()) {
    return verify_event_set(book.context(), book.set, nullptr, p);
}

// Takes its argument by value, so the caller's list keeps its order. Parent lists with more than
// one digest go through here, because unsorted parents are refused.
std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

TEST(VerifyEventSet, EmptySetGivesEmptyResult) {
    Logbook book;
    EXPECT_EQ(verify(book), VerifiedEventSet{});
}

// A straight chain create, update, delete, restore, each naming the one before as its parent. Only
// the last event has no child, so it is the single head, and the restore clears both the deleted
// flag and any conflict.
TEST(VerifyEventSet, ContactLifecycleGivesOneCurrentVariant) {
    Logbook book;
    auto dev = book.add_device();
    Uuid qso = new_uuid_v4();
    Made created = book.append(dev, EventType::qso_created, qso, put_change(sample_qso(1)));
    Made updated = book.append(dev, EventType::qso_updated, qso, put_change(sample_qso(2)), {created.digest});
    Made deleted = book.append(dev, EventType::qso_deleted, qso, delete_change(), {updated.digest});
    Made restored = book.append(dev, EventType::qso_restored, qso, restore_change(sample_qso(3)), {deleted.digest});

    auto result = verify(book);
    ASSERT_EQ(result.views.size(), 1u);
    const auto& view = result.views[0];
    EXPECT_EQ(view.id, qso);
    EXPECT_FALSE(view.deleted);
    EXPECT_FALSE(view.conflict);
    ASSERT_EQ(view.variants.size(), 1u);
    EXPECT_EQ(view.variants[0].head, restored.digest);
    // The variant holds the restore change itself, not a put with the same contact data, so the
    // two kinds must stay distinct when compared.
    EXPECT_EQ(view.variants[0].change, restore_change(sample_qso(3)));

    ASSERT_EQ(result.nodes.size(), 4u);
    std::vector<std::string> order;
    for (const auto& n : result.nodes) order.push_back(n.digest);
    // Nodes are expected with parents ahead of their children, which is why index 0 below is the
    // creation and index 2 the deletion.
    EXPECT_EQ(order, (std::vector<std::string>{created.digest, updated.digest, deleted.digest, restored.digest}));
    EXPECT_TRUE(result.nodes[0].creation);
    EXPECT_EQ(result.nodes[2].kind, "delete");
    EXPECT_TRUE(std::all_of(result.nodes.begin(), result.nodes.end(), [](const NodeRow& n) { return n.valid; }));
}

TEST(VerifyEventSet, ConcurrentEditsShowAsConflictWithHeadsInDigestOrder) {
    Logbook book;
    auto a = book.add_device("a");
    auto b = book.add_device("b");
    Uuid qso = new_uuid_v4();
    Made root = book.append(a, EventType::qso_created, qso, put_change(sample_qso(1)));
    Made left = book.append(a, EventType::qso_updated, qso, put_change(sample_qso(2)), {root.digest});
    // Names root as its parent, just as left does. Neither event descends from the other, so both
    // remain heads.
    Made right = book.append(b, EventType::qso_deleted, qso, delete_change(), {root.digest});
    // Plain auto copies the view out. A reference would dangle, because the result that verify
    // returns is gone at the end of this statement.
    auto view = verify(book).views.at(0);
    EXPECT_TRUE(view.conflict);
    // One deleted head is enough to set the flag, even though the other head is a live edit.
    EXPECT_TRUE(view.deleted);
    ASSERT_EQ(view.variants.size(), 2u);
    // The contact id is new in each run, so which digest is smaller cannot be known beforehand;
    // the expected heads are sorted instead of written in a fixed order.
    EXPECT_EQ(std::vector<std::string>({view.variants[0].head, view.variants[1].head}),
              sorted({left.digest, right.digest}));

    // Resolving merges both heads into one; over a deletion only a restore may.
    Event put_over_delete = book.draft(b, EventType::conflict_resolved, qso, put_change(sample_qso(4)),
                                       sorted({left.digest, right.digest}));
    // The bad event is signed into a copy. Verification throws for the whole set, so adding it to
    // book would make the valid resolution below fail as well.
    Logbook refused = book;
    refused.sign(b, put_over_delete);
    EXPECT_EQ(error_of([&] { verify(refused); }), "tombstone requires explicit restore");
    // The restore names both heads as parents, which leaves it as the only head: the conflict and
    // the deletion end together.
    book.append(b, EventType::conflict_resolved, qso, restore_change(sample_qso(4)),
                sorted({left.digest, right.digest}));
    auto resolved = verify(book).views.at(0);
    EXPECT_FALSE(resolved.conflict);
    EXPECT_FALSE(resolved.deleted);
}

// A set with several contacts, devices, a conflict, a confirmation and a purge.
Logbook mixed_logbook(int contacts) {
    // The remainders of i decide what happens to a contact, so one loop yields a fixed mix.
    // Changing a divisor or a device changes which cases the two tests using this set cover.
    Logbook book;
    auto a = book.add_device("a");
    auto b = book.add_device("b");
    for (int i = 0; i < contacts; ++i) {
        Uuid qso = new_uuid_v4();
        auto dev = i % 2 ? a : b;
        Made c = book.append(dev, EventType::qso_created, qso, put_change(sample_qso(i)));
        // The update and the deletion below both take the creation as parent. At i = 15 both run,
        // the update by a and the deletion by b, which gives a conflict.
        if (i % 3 == 0) book.append(a, EventType::qso_updated, qso, put_change(sample_qso(i + 1)), {c.digest});
        if (i % 5 == 0) {
            Made d = book.append(b, EventType::qso_deleted, qso, delete_change(), {c.digest});
            // Leaves out contacts that have an update or a confirmation. With 40 contacts exactly
            // i = 5 and i = 25 pass: 35 is divisible by 7, and 0, 10, 15, 20 and 30 fail the last
            // test or an earlier one.
            if (i % 3 != 0 && i % 7 != 0 && i % 4 == 1) {
                std::vector<model::ErasedEvent> erased{*erased_event_of(c.event, c.digest),
                                                       *erased_event_of(d.event, d.digest)};
                // Digest order is needed here as in erased_forms, since the creation's digest may
                // sort after the deletion's.
                std::sort(erased.begin(), erased.end(), [](auto& x, auto& y) { return x.digest < y.digest; });
                book.append(a, EventType::qso_purged, qso, model::purge_change(erased), {d.digest});
            }
        }
        if (i % 7 == 0) {
            model::Confirmation conf;
            conf.channel = "card_rcvd";
            conf.fields = {{"QSL_RCVD", "Y"}};
            // Confirmations are appended without parents. With 40 contacts they fall on i = 0, 7,
            // 14, 21, 28 and 35.
            book.append(a, EventType::qso_confirmed, qso, model::confirm_change(conf));
        }
    }
    return book;
}

TEST(VerifyEventSet, ResultDoesNotDependOnTheOrderEventsArriveIn) {
    Logbook book = mixed_logbook(40);
    auto expected = verify(book);
    // These two checks make sure the set really holds confirmations and erased events; otherwise
    // the comparisons below could pass without covering them.
    EXPECT_FALSE(expected.confirmations.empty());
    EXPECT_FALSE(expected.erased_digests.empty());
    // The fixed seed repeats the same shuffles in each run, although the events themselves carry
    // new ids.
    std::mt19937 rng(7);
    for (int round = 0; round < 5; ++round) {
        std::shuffle(book.set.events.begin(), book.set.events.end(), rng);
        EXPECT_EQ(verify(book), expected) << "round " << round;
    }
    // Reverses the last shuffle, not the order in which the book was built.
    std::reverse(book.set.events.begin(), book.set.events.end());
    EXPECT_EQ(verify(book), expected);
}

TEST(VerifyEventSet, ParallelPathMatchesSequentialPath) {
    Logbook book = mixed_logbook(400);  // over the in-place threshold
    // The bound equals the 512 given to Parallelism below. For 400 contacts the loop makes 400
    // creations, 134 updates, 80 deletions, 12 purges and 58 confirmations, 684 events in all;
    // creations alone would not pass it.
    ASSERT_GT(book.set.events.size(), 512u);
    std::vector<std::size_t> reported;
    // Appends to a plain vector without a lock, so it relies on progress calls not overlapping, on
    // the parallel path too.
    auto progress = [&](std::string_view stage, std::size_t done, std::size_t total) {
        EXPECT_EQ(stage, "verify");
        EXPECT_EQ(total, book.set.events.size());
        reported.push_back(done);
    };
    auto sequential = verify_event_set(book.context(), book.set, progress, Parallelism::sequential());
    // Progress has to start with a report of 0 done and end with the full count. The parallel run
    // below is held only to the final count.
    EXPECT_EQ(reported.front(), 0u);
    EXPECT_EQ(reported.back(), book.set.events.size());
    // Without this, back() below could still show the last report of the sequential run.
    reported.clear();
    auto parallel = verify_event_set(book.context(), book.set, progress, Parallelism{4, 512, 16});
    EXPECT_EQ(parallel, sequential);
    EXPECT_EQ(reported.back(), book.set.events.size());

    // The first failing event in list order wins on both paths.
    book.set.events[100].body.timestamp = "2024-05-01T10:00:00+00:00";
    // Event 50 fails with a different message from event 100, whose timestamp was spoiled just
    // above. Seeing "invalid event envelope" therefore proves that the earlier event was reported,
    // whichever was checked first.
    book.set.events[50].body.format = "korvale.event/2";
    for (auto p : {Parallelism::sequential(), Parallelism{4, 512, 16}})
        EXPECT_EQ(error_of([&] { verify(book, p); }), "invalid event envelope");
}

// A revocation invalidates nodes without throwing. Here b's frontier is sequence 3, so m1 to m3
// count, while m4 at sequence 4 does not.
TEST(VerifyEventSet, RevokedDeviceKeepsOnlyItsChainUpToTheFrontier) {
    Logbook book;
    auto a = book.add_device("a");
    auto b = book.add_device("b");
    Uuid qso = new_uuid_v4();
    Made m1 = book.append(b, EventType::qso_created, qso, put_change(sample_qso(1)));
    Made m2 = book.append(b, EventType::qso_updated, qso, put_change(sample_qso(2)), {m1.digest});
    Made m3 = book.append(b, EventType::qso_updated, qso, put_change(sample_qso(3)), {m2.digest});
    Made m4 = book.append(b, EventType::qso_updated, qso, put_change(sample_qso(4)), {m3.digest});
    // Built on the revoked device's late edit: invalid as well.
    Made other = book.append(a, EventType::qso_updated, qso, put_change(sample_qso(5)), {m4.digest});
    book.set.revocations.push_back(book.revocation(b, 3, m3.digest));

    auto result = verify(book);
    std::map<std::string, bool> valid;
    for (const auto& n : result.nodes) valid[n.digest] = n.valid;
    EXPECT_TRUE(valid[m1.digest] && valid[m2.digest] && valid[m3.digest]);
    EXPECT_FALSE(valid[m4.digest]);
    EXPECT_FALSE(valid[other.digest]);
    ASSERT_EQ(result.views.size(), 1u);
    // With m4 and its child out, m3 has no valid child left and becomes the head again.
    EXPECT_EQ(result.views[0].variants.at(0).head, m3.digest);

    // A frontier outside the set leaves none of the device's nodes valid.
    book.set.revocations[0] = book.revocation(b, 3, std::string(64, 'f'));
    // An unknown frontier digest does not throw, unlike one that names another device's event.
    // With b's events all invalid, the edit by a falls too, since it descends from them.
    auto none = verify(book);
    EXPECT_TRUE(std::none_of(none.nodes.begin(), none.nodes.end(), [](const NodeRow& n) { return n.valid; }));
    EXPECT_TRUE(none.views.empty());
}

// Builds the contact of a trash purge: created, deleted, then purged.
struct Purged {
    // Both events are kept with their digests, because purge lists are built from them later, even
    // after the set has dropped the events.
    Made created, deleted;
    Uuid qso;
};
// Appends two events in a row. On a device with no earlier events they take sequences 1 and 2,
// which the frontier test counts on.
Purged trashed_contact(Logbook& book, std::size_t dev) {
    Purged p;
    p.qso = new_uuid_v4();
    p.created = book.append(dev, EventType::qso_created, p.qso, put_change(sample_qso(1)));
    p.deleted = book.append(dev, EventType::qso_deleted, p.qso, delete_change(), {p.created.digest});
    return p;
}
// Builds the list a purge carries. Sorting by digest means that index 0 may be either event, so
// tests that alter erased[0] must not assume it is the creation. The result of erased_event_of is
// dereferenced unchecked: pass only events that have an erased form.
std::vector<model::ErasedEvent> erased_forms(const std::vector<const Made*>& made) {
    std::vector<model::ErasedEvent> out;
    for (const Made* m : made) out.push_back(*erased_event_of(m->event, m->digest));
    std::sort(out.begin(), out.end(), [](const auto& x, const auto& y) { return x.digest < y.digest; });
    return out;
}

TEST(VerifyEventSet, ValidPurgeErasesTheContact) {
    Logbook book;
    auto dev = book.add_device();
    Purged p = trashed_contact(book, dev);
    Made purge = book.append(dev, EventType::qso_purged, p.qso,
                             model::purge_change(erased_forms({&p.created, &p.deleted})), {p.deleted.digest});
    auto result = verify(book);
    EXPECT_TRUE(result.views.empty());
    // The set still holds both events here, so their digests are reported as erased and their
    // nodes stay in the result beside the purge.
    EXPECT_EQ(result.erased_digests, (std::set<std::string>{p.created.digest, p.deleted.digest}));
    EXPECT_EQ(result.nodes.size(), 3u);

    // Once the erased events are gone, their erased forms stand in as stubs.
    book.set.events.erase(book.set.events.begin(), book.set.events.begin() + 2);
    // Only the purge is left, at sequence 3 and naming a parent that is gone. Its list fills both
    // gaps, so no missing event or parent is reported.
    auto later = verify(book);
    EXPECT_TRUE(later.views.empty());
    // Erased digests name events that the set still holds, so nothing remains to be listed.
    EXPECT_TRUE(later.erased_digests.empty());
    std::size_t stubs = std::count_if(later.nodes.begin(), later.nodes.end(), [](const NodeRow& n) { return n.stub; });
    EXPECT_EQ(stubs, 2u);
    // The purge comes after its stubs, as a child comes after its parents.
    EXPECT_EQ(later.nodes.back().digest, purge.digest);
    // A stub carries the kind of the event it stands for.
    std::vector<std::string_view> kinds;
    for (const NodeRow& n : later.nodes) kinds.push_back(n.kind);
    EXPECT_EQ(kinds, (std::vector<std::string_view>{"put", "delete", "purge"}));
}

TEST(VerifyEventSet, ContradictingPurgeIsRefusedAndShowsADeletion) {
    Logbook book;
    auto dev = book.add_device();
    Purged p = trashed_contact(book, dev);
    auto erased = erased_forms({&p.created, &p.deleted});
    erased[0].sequence += 10;  // differs from its event in one field
    Made purge = book.append(dev, EventType::qso_purged, p.qso, model::purge_change(erased), {p.deleted.digest});
    // The contradiction does not make verify throw: the purge node is marked refused, nothing is
    // erased, and the contact still shows as deleted.
    auto result = verify(book);
    EXPECT_TRUE(result.erased_digests.empty());
    auto node = std::find_if(result.nodes.begin(), result.nodes.end(),
                             [&](const NodeRow& n) { return n.digest == purge.digest; });
    // ASSERT rather than EXPECT, because the next line dereferences node and must not run on the
    // end iterator.
    ASSERT_NE(node, result.nodes.end());
    EXPECT_TRUE(node->refused);
    ASSERT_EQ(result.views.size(), 1u);
    EXPECT_TRUE(result.views[0].deleted);
    EXPECT_EQ(result.views[0].variants.at(0).change, delete_change());
}

TEST(VerifyEventSet, ContactErasedByOnePurgeShowsNoneOfItsContradictingPurge) {
    Logbook book;
    auto dev = book.add_device();
    Purged p = trashed_contact(book, dev);
    auto erased = erased_forms({&p.created, &p.deleted});
    book.append(dev, EventType::qso_purged, p.qso, model::purge_change(erased), {p.deleted.digest});
    // The valid purge is already in the book, so this change affects only the second one.
    erased[0].sequence += 10;
    Made contradicting =
        book.append(dev, EventType::qso_purged, p.qso, model::purge_change(erased), {p.deleted.digest});
    auto result = verify(book);
    EXPECT_EQ(result.erased_digests, (std::set<std::string>{p.created.digest, p.deleted.digest}));
    auto node = std::find_if(result.nodes.begin(), result.nodes.end(),
                             [&](const NodeRow& n) { return n.digest == contradicting.digest; });
    ASSERT_NE(node, result.nodes.end());
    EXPECT_TRUE(node->refused);
    // A refused purge alone would leave a deletion in view, as in the test before. Here the valid
    // purge has erased the contact, so the refused one must not bring it back.
    EXPECT_TRUE(result.views.empty());
}

TEST(VerifyEventSet, ViewShowsOnlyWhatOutlastsTheErasure) {
    // A purge may list a concurrent edit beside the deletion it follows: the
    // edit's content goes with the rest, so the view drops it at once rather
    // than one rebuild later.
    Logbook book;
    auto a = book.add_device("a");
    auto b = book.add_device("b");
    Uuid qso = new_uuid_v4();
    Made created = book.append(a, EventType::qso_created, qso, put_change(sample_qso(1)));
    Made edited = book.append(b, EventType::qso_updated, qso, put_change(sample_qso(2)), {created.digest});
    Made deleted = book.append(a, EventType::qso_deleted, qso, delete_change(), {created.digest});
    // The list covers three events, but the only parent is the deletion. The concurrent edit is a
    // head of its own until the purge erases it.
    book.append(a, EventType::qso_purged, qso, model::purge_change(erased_forms({&created, &edited, &deleted})),
                {deleted.digest});
    auto now = verify(book);
    EXPECT_EQ(now.erased_digests.size(), 3u);
    EXPECT_TRUE(now.views.empty());
    book.set.events.erase(book.set.events.begin(), book.set.events.begin() + 3);
    // Dropping the three listed events leaves only the purge, and the views must not change
    // through that.
    EXPECT_EQ(verify(book).views, now.views);
}

TEST(VerifyEventSet, FrontierAtAnErasedDeletionKeepsTheContactInTheTrash) {
    // The device purged its own contact after the frontier its revocation
    // names: the purge is invalid, so the contact stays in the trash, also
    // on peers that erased the content before the revocation reached them.
    Logbook book;
    auto dev = book.add_device();
    Purged p = trashed_contact(book, dev);
    book.append(dev, EventType::qso_purged, p.qso, model::purge_change(erased_forms({&p.created, &p.deleted})),
                {p.deleted.digest});
    // Sequence 2 is the deletion, so the purge at sequence 3 lies past the frontier.
    book.set.revocations.push_back(book.revocation(dev, 2, p.deleted.digest));
    auto kept = verify(book);
    ASSERT_EQ(kept.views.size(), 1u);
    EXPECT_TRUE(kept.views[0].deleted);
    EXPECT_EQ(kept.views[0].variants.at(0).head, p.deleted.digest);
    EXPECT_TRUE(kept.erased_digests.empty());

    book.set.events.erase(book.set.events.begin(), book.set.events.begin() + 2);
    auto erased_here = verify(book);
    // Only the invalid purge is left in the set. Its list still has to supply the deletion as
    // head, so this peer shows the same trash entry as one that kept the events.
    EXPECT_EQ(erased_here.views, kept.views);
}

struct Broken {
    // Shown only when a case fails, to tell which one it was.
    const char* name;
    // Compared with the whole error message, so a changed wording in the verifier must be changed
    // here too.
    const char* message;
    // Receives an empty Logbook and has to leave it with a fault whose message is the first one
    // reported.
    std::function<void(Logbook&)> build;
};

const Broken kBroken[] = {
    {"65 grants", "prototype collection limit exceeded",
     [](Logbook& b) {
         for (int i = 0; i < 65; ++i) b.add_device();
     }},
    {"same key pair twice", "duplicate device keys",
     [](Logbook& b) {
         b.add_device();
         auto d = b.set.grants[0].body.device;
         // A new id with the old keys makes the keys the clash; the next case does the reverse,
         // keeping the id and replacing the signing key.
         d.id = new_uuid_v4();
         b.set.grants.push_back(b.grant_for(d));
     }},
    {"same device id twice", "duplicate device UUID",
     [](Logbook& b) {
         b.add_device();
         auto d = b.set.grants[0].body.device;
         d.signing_key = crypto::public_key_hex_from_secret(crypto::generate_secret_hex());
         b.set.grants.push_back(b.grant_for(d));
     }},
    {"grant of another collection", "wrong collection",
     [](Logbook& b) {
         b.add_device();
         auto g = b.set.grants[0].body;
         g.collection = new_uuid_v4();
         // Signed again with the authority's key after the change, so that the collection is at
         // fault and not the signature.
         b.set.grants[0] = crypto::sign_envelope(g, b.authority_secret(), crypto::tag::grant);
     }},
    {"revocation of an unknown device", "invalid revocation",
     [](Logbook& b) {
         auto d = b.add_device();
         b.set.revocations.push_back(b.revocation(d, 0, std::nullopt));
         // Cleared last, because the revocation is made from a device the book knows.
         b.set.grants.clear();
     }},
    {"frontier 0 with a hash", "invalid revocation frontier",
     [](Logbook& b) { b.set.revocations.push_back(b.revocation(b.add_device(), 0, std::string(64, 'a'))); }},
    {"frontier 4 without a hash", "invalid revocation frontier",
     [](Logbook& b) { b.set.revocations.push_back(b.revocation(b.add_device(), 4, std::nullopt)); }},
    {"second revocation of a device", "duplicate revocation",
     [](Logbook& b) {
         auto d = b.add_device();
         b.set.revocations.push_back(b.revocation(d, 0, std::nullopt));
         b.set.revocations.push_back(b.revocation(d, 0, std::nullopt));
     }},
    {"frontier names another device's event", "revocation frontier mismatch",
     [](Logbook& b) {
         auto a = b.add_device(), c = b.add_device();
         Made e = b.append(a, EventType::qso_created, new_uuid_v4(), put_change(sample_qso()));
         // Sequence 1 and the digest do belong together, but the event was made by a, not by the
         // revoked c.
         b.set.revocations.push_back(b.revocation(c, 1, e.digest));
     }},
    {"event from a device without grant", "event author not authorized",
     [](Logbook& b) {
         b.append(b.add_device(), EventType::qso_created, new_uuid_v4(), put_change(sample_qso()));
         b.set.grants.clear();
     }},
    {"signer is not the device", "unexpected signing key",
     [](Logbook& b) {
         auto d = b.add_device(), other = b.add_device();
         b.append(d, EventType::qso_created, new_uuid_v4(), put_change(sample_qso()));
         // Only the signer field is swapped after signing; the event still names d as its device,
         // so the key does not match the author.
         b.set.events[0].signer = b.member(other).device.signing_key;
     }},
    {"offset written as +00:00", "event timestamp must be UTC and end in Z",
     [](Logbook& b) {
         auto d = b.add_device();
         auto e = b.draft(d, EventType::qso_created, new_uuid_v4(), put_change(sample_qso()));
         e.timestamp = "2024-05-01T10:00:00+00:00";
         // Signing after the edit makes the signature cover the bad timestamp, which leaves the
         // format as the only fault.
         b.sign(d, e);
     }},
    {"sequence 0", "invalid event limits",
     [](Logbook& b) {
         auto d = b.add_device();
         auto e = b.draft(d, EventType::qso_created, new_uuid_v4(), put_change(sample_qso()));
         e.sequence = 0;
         b.sign(d, e);
     }},
    {"type does not match payload", "event type does not match payload",
     [](Logbook& b) { b.append(b.add_device(), EventType::qso_updated, new_uuid_v4(), put_change(sample_qso())); }},
    {"parents in descending order", "parents must be sorted and unique",
     [](Logbook& b) {
         auto d = b.add_device();
         // Neither parent exists in the set, so the order has to be checked before parents are
         // looked up; otherwise the missing parent would be reported.
         b.append(d, EventType::conflict_resolved, new_uuid_v4(), put_change(sample_qso()),
                  {std::string(64, 'b'), std::string(64, 'a')});
     }},
    {"the same parent twice", "parents must be sorted and unique",
     [](Logbook& b) {
         b.append(b.add_device(), EventType::conflict_resolved, new_uuid_v4(), put_change(sample_qso()),
                  {std::string(64, 'a'), std::string(64, 'a')});
     }},
    {"two events with one event id", "event UUID equivocation",
     [](Logbook& b) {
         auto d = b.add_device();
         Uuid q = new_uuid_v4();
         Made first = b.append(d, EventType::qso_created, q, put_change(sample_qso()));
         auto e = b.draft(d, EventType::qso_updated, q, put_change(sample_qso(2)), {first.digest});
         // The second event is properly chained at the next sequence, so the reused id is all that
         // is wrong with it.
         e.event_id = first.event.body.event_id;
         b.sign(d, e);
     }},
    {"two events at one sequence", "replica sequence fork",
     [](Logbook& b) {
         auto d = b.add_device();
         b.append(d, EventType::qso_created, new_uuid_v4(), put_change(sample_qso()));
         auto e = b.draft(d, EventType::qso_created, new_uuid_v4(), put_change(sample_qso(2)));
         // The draft would have been the device's second event. Sequence 1 with no previous hash
         // makes it a well-formed first event, which collides with the one already there.
         e.sequence = 1;
         e.previous_event_hash.reset();
         b.sign(d, e);
     }},
    {"previous event missing", "missing previous event; retry complete sync",
     [](Logbook& b) {
         auto d = b.add_device();
         b.append(d, EventType::qso_created, new_uuid_v4(), put_change(sample_qso()));
         b.append(d, EventType::qso_created, new_uuid_v4(), put_change(sample_qso()));
         // The second event still points to the first by hash. No purge lists the dropped event,
         // so nothing can stand in for it.
         b.set.events.erase(b.set.events.begin());
     }},
    {"first event with a predecessor", "first event has predecessor",
     [](Logbook& b) {
         auto d = b.add_device();
         auto e = b.draft(d, EventType::qso_created, new_uuid_v4(), put_change(sample_qso()));
         e.previous_event_hash = std::string(64, 'c');
         b.sign(d, e);
     }},
    {"parent missing", "missing QSO parent; retry complete sync",
     [](Logbook& b) {
         b.append(b.add_device(), EventType::qso_updated, new_uuid_v4(), put_change(sample_qso()),
                  {std::string(64, 'd')});
     }},
    {"parent of another contact", "parent belongs to different QSO",
     [](Logbook& b) {
         auto d = b.add_device();
         Made other = b.append(d, EventType::qso_created, new_uuid_v4(), put_change(sample_qso()));
         b.append(d, EventType::qso_updated, new_uuid_v4(), put_change(sample_qso()), {other.digest});
     }},
    {"put on a deletion", "tombstone requires explicit restore",
     [](Logbook& b) {
         auto d = b.add_device();
         Purged p = trashed_contact(b, d);
         b.append(d, EventType::qso_updated, p.qso, put_change(sample_qso()), {p.deleted.digest});
     }},
    {"restore without a deletion", "restore without delete parent",
     [](Logbook& b) {
         auto d = b.add_device();
         Uuid q = new_uuid_v4();
         Made c = b.append(d, EventType::qso_created, q, put_change(sample_qso()));
         b.append(d, EventType::qso_restored, q, restore_change(sample_qso()), {c.digest});
     }},
    {"second creation of a contact", "invalid or duplicate QSO creation",
     [](Logbook& b) {
         auto d = b.add_device();
         Uuid q = new_uuid_v4();
         b.append(d, EventType::qso_created, q, put_change(sample_qso()));
         b.append(d, EventType::qso_created, q, put_change(sample_qso(2)));
     }},
    {"purge of a live contact", "only a QSO in the trash can be erased",
     [](Logbook& b) {
         auto d = b.add_device();
         Uuid q = new_uuid_v4();
         Made c = b.append(d, EventType::qso_created, q, put_change(sample_qso()));
         // The list matches its event and the parent is named, but that parent is a creation and
         // not a deletion.
         b.append(d, EventType::qso_purged, q, model::purge_change(erased_forms({&c})), {c.digest});
     }},
    {"purge list missing its parent", "only a QSO in the trash can be erased",
     [](Logbook& b) {
         auto d = b.add_device();
         Purged p = trashed_contact(b, d);
         // The parent is a deletion this time, but the list leaves it out. A purge has to list the
         // deletion it follows.
         b.append(d, EventType::qso_purged, p.qso, model::purge_change(erased_forms({&p.created})), {p.deleted.digest});
     }},
    {"purge entry of another contact", "invalid purge",
     [](Logbook& b) {
         auto d = b.add_device();
         Purged p = trashed_contact(b, d);
         auto erased = erased_forms({&p.created, &p.deleted});
         // A wrong contact id makes the whole set fail, while a wrong sequence, as in the
         // contradicting purge tests, only gets the purge refused.
         erased[0].entity_id = new_uuid_v4();
         b.append(d, EventType::qso_purged, p.qso, model::purge_change(erased), {p.deleted.digest});
     }},
    {"purge erasing one position twice", "purge erases one event twice",
     [](Logbook& b) {
         auto d = b.add_device();
         Purged p = trashed_contact(b, d);
         auto erased = erased_forms({&p.created, &p.deleted});
         model::ErasedEvent twin = erased[0];
         // The twin gets its own digest and event id, so device and sequence are all it shares
         // with the first entry.
         twin.digest = std::string(64, 'e');
         twin.event_id = new_uuid_v4();
         erased.push_back(twin);
         b.append(d, EventType::qso_purged, p.qso, model::purge_change(erased), {p.deleted.digest});
     }},
    {"purge erasing one event id twice", "purge erases one event twice",
     [](Logbook& b) {
         auto d = b.add_device();
         Purged p = trashed_contact(b, d);
         auto erased = erased_forms({&p.created, &p.deleted});
         model::ErasedEvent twin = erased[0];
         twin.digest = std::string(64, 'e');
         // The reverse of the case above: the event id is shared, while sequence 40 puts the twin
         // at a position of its own.
         twin.sequence = 40;
         erased.push_back(twin);
         b.append(d, EventType::qso_purged, p.qso, model::purge_change(erased), {p.deleted.digest});
     }},
    {"change after a purge", "an erased QSO cannot change again",
     [](Logbook& b) {
         auto d = b.add_device();
         Purged p = trashed_contact(b, d);
         Made purge = b.append(d, EventType::qso_purged, p.qso,
                               model::purge_change(erased_forms({&p.created, &p.deleted})), {p.deleted.digest});
         // Even a restore, the one change allowed on a deletion, is refused on top of a purge.
         b.append(d, EventType::qso_restored, p.qso, restore_change(sample_qso()), {purge.digest});
     }},
    {"erased record of an unknown author", "erased event author not authorized",
     [](Logbook& b) {
         auto d = b.add_device();
         Purged p = trashed_contact(b, d);
         auto erased = erased_forms({&p.created, &p.deleted});
         for (auto& e : erased) e.device_id = new_uuid_v4();
         b.append(d, EventType::qso_purged, p.qso, model::purge_change(erased), {p.deleted.digest});
         // With the erased events gone, their records stand in for them.
         b.set.events.erase(b.set.events.begin(), b.set.events.begin() + 2);
     }},
};

TEST(VerifyEventSet, BrokenSetsReportTheirFirstFailure) {
    for (const auto& k : kBroken) {
        // A new book for each case keeps one fault from reaching the next, and EXPECT lets the
        // remaining cases run after a failure.
        Logbook book;
        k.build(book);
        EXPECT_EQ(error_of([&] { verify(book); }), k.message) << k.name;
    }
}

TEST(CheckEventEnvelope, SignatureCheckCanBeLeftToTheCaller) {
    Logbook book;
    auto d = book.add_device();
    Made e = book.append(d, EventType::qso_created, new_uuid_v4(), put_change(sample_qso()));
    DeviceKeys keys{{book.member(d).device.id, book.member(d).device.signing_key}};
    // The right length for a hex signature but not a valid one, so the outcome depends only on the
    // last argument of the check.
    e.event.signature = std::string(128, '0');
    EXPECT_NO_THROW(check_event_envelope(e.event, keys, book.context(), false));
    EXPECT_THROW(check_event_envelope(e.event, keys, book.context(), true), Error);

    // Keys made ready once for many events: the same verdicts, and a key
    // that cannot be made ready fails at the event it signed.
    const ReadyKeys ready = ready_keys(keys);
    EXPECT_NO_THROW(check_event_envelope(e.event, ready, book.context(), false));
    EXPECT_THROW(check_event_envelope(e.event, ready, book.context(), true), Error);
    // Uppercase hex is malformed here, yet making the keys ready does not throw. The error appears
    // only when a signature by that key is checked.
    const ReadyKeys malformed = ready_keys({{book.member(d).device.id, std::string(64, 'A')}});
    EXPECT_NO_THROW(check_event_envelope(e.event, malformed, book.context(), false));
    EXPECT_EQ(error_of([&] { check_event_envelope(e.event, malformed, book.context(), true); }),
              "public key must be lowercase hex of 32 bytes");
    // The author is looked up even with the signature check off, so an empty key table refuses the
    // event.
    EXPECT_EQ(error_of([&] { check_event_envelope(e.event, ReadyKeys{}, book.context(), false); }),
              "event author not authorized");

    // A purge list that names one event twice is refused on receipt too.
    Purged p = trashed_contact(book, d);
    auto erased = erased_forms({&p.created, &p.deleted});
    // Copying an element of the vector into itself is well defined for push_back, even when it
    // reallocates.
    erased.push_back(erased[0]);
    Made purge = book.append(d, EventType::qso_purged, p.qso, model::purge_change(erased), {p.deleted.digest});
    // The envelope check sees one event and no set, so the repeated entry is found from the purge
    // alone.
    EXPECT_EQ(error_of([&] { check_event_envelope(purge.event, keys, book.context(), false); }),
              "purge erases one event twice");
}

}  // namespace
}  // namespace korvale::store
