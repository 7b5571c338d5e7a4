/*
 * Writes contacts, corrections and confirmations in batches to an open logbook and checks what
 * lands. The tests read back through the contact view, the confirmations projection and plain SQL
 * on the tables, so both the signed events and what is derived from them are covered. Batches that
 * must fail are judged by their exact error text and by row counts that stay where they were.
 * Imports return their ids in input order, and the tests rely on this to pair a stored contact
 * with its source.
 */
#include "logbooks/batches.hpp"

#include <gtest/gtest.h>

#include <tuple>

#include "logbooks/support/open_logbook.hpp"
#include "projection/confirmations.hpp"
#include "store/support/errors.hpp"

namespace korvale::logbooks {
namespace {

using store::testing::full_error_of;
using testing::sample_qso;
using Batches = testing::OpenLogbook;
using Calls = std::vector<std::tuple<std::string, std::size_t, std::size_t>>;

// The callback holds a reference to the caller's vector, which must therefore outlive the import.
// The stage is copied into a string because the view is only good for the length of the call.
store::ProgressFn recorder(Calls& calls) {
    return [&calls](std::string_view stage, std::size_t done, std::size_t total) {
        calls.emplace_back(std::string(stage), done, total);
    };
}

TEST_F(Batches, ImportGivesNewIdsInOrderAndSplitsConfirmationsOff) {
    std::vector<model::Qso> contacts;
    for (int i = 0; i < 600; ++i) contacts.push_back(sample_qso(i));
    // Two confirmation fields on one contact become two events of their own, so 600 contacts give
    // 600 + 2 = 602 events.
    contacts[1].fields["LOTW_QSL_RCVD"] = "Y";
    contacts[1].fields["QSL_SENT"] = "Y";
    Calls calls;
    const auto ids = import_qsos_batch(s(), contacts, recorder(calls));
    ASSERT_EQ(ids.size(), 600u);
    EXPECT_EQ(count("SELECT COUNT(*) FROM events"), 602);
    EXPECT_EQ(*model::current_qso(load_qso_view(s(), ids[0])), contacts[0]);
    // Both fields moved into confirmations, so the stored contact has none left.
    EXPECT_TRUE(model::current_qso(load_qso_view(s(), ids[1]))->fields.empty());
    const auto confirmations = projection::qso_confirmations(s().connection, ids[1]).at(ids[1]);
    // The LoTW confirmation keeps the match key of the contact it was given for; the sent card has
    // no key.
    EXPECT_EQ(confirmations.at("lotw_rcvd").matched, projection::confirmation_match_key(contacts[1]));
    EXPECT_FALSE(confirmations.at("card_sent").matched);

    // One run of this device's chain with one timestamp.
    store::Statement chain(s().connection, "SELECT MIN(sequence), MAX(sequence), COUNT(*) FROM nodes");
    chain.step();
    // Numbering starts at 1 in a new logbook and counts the split-off confirmations too, hence 602
    // and not 600.
    EXPECT_EQ(chain.integer(0), 1);
    EXPECT_EQ(chain.integer(1), 602);
    store::Statement stamps(s().connection, "SELECT COUNT(DISTINCT json_extract(json,'$.body.timestamp')) FROM events");
    stamps.step();
    EXPECT_EQ(stamps.integer(0), 1);

    ASSERT_GE(calls.size(), 4u);
    // Signing reports at 0, after every 256 contacts and once at the end: 0, 256, 512, 600. The
    // total counts contacts, not the 602 events. Only these first four calls are pinned; how often
    // saving reports is left open.
    EXPECT_EQ(Calls(calls.begin(), calls.begin() + 4),
              (Calls{{"sign", 0, 600}, {"sign", 256, 600}, {"sign", 512, 600}, {"sign", 600, 600}}));
    EXPECT_EQ(std::get<0>(calls.back()), "save");
}

// The projection takes the contacts a few at a time inside the one
// transaction: the log ends as one pass leaves it, and a contact refused in
// the last chunk leaves nothing of the chunks already projected. The larger
// page cache of an import of many chunks ends with it, either way.
TEST_F(Batches, AnImportInChunksIsStillAllOrNothing) {
    // With a chunk size of 3, the seventh contact falls in the last chunk, after others have been
    // projected.
    std::vector<model::Qso> contacts;
    for (int i = 0; i < 7; ++i) {
        contacts.push_back(sample_qso(i));
        contacts.back().fields["QSL_RCVD"] = "Y";
    }
    // Joins the whole table into one string, so a row added, removed or changed by a failed import
    // shows in a single comparison.
    const auto meta = [&] {
        store::Statement st(s().connection, "SELECT group_concat(id||'='||json, ';') FROM meta");
        st.step();
        return st.optional_text(0);
    };
    // SQLite keeps this setting per connection, so it has to be read on the connection that ran
    // the import.
    const auto cache_size = [&] {
        store::Statement st(s().connection, "PRAGMA cache_size");
        st.step();
        return st.integer(0);
    };
    const auto before = meta();
    const std::int64_t cache_before = cache_size();
    std::vector<model::Qso> refused = contacts;
    refused.back().start_utc = "not a time";
    // Importing the bad contact alone gives the reference message; the chunked import has to fail
    // with the same one, without any hint of the chunk.
    const std::string error = full_error_of([&] { import_qsos_batch(s(), {refused.back()}, nullptr); });
    ASSERT_FALSE(error.empty());
    Calls calls;
    EXPECT_EQ(full_error_of([&] { import_qsos_batch(s(), refused, recorder(calls), system_clock(), 3); }), error);
    for (const char* table : {"events", "nodes", "views", "confirmations"})
        EXPECT_EQ(count(("SELECT COUNT(*) FROM " + std::string(table)).c_str()), 0) << table;
    EXPECT_EQ(meta(), before);
    // SQLite refuses a BEGIN inside an open transaction, so one left behind would block later
    // writes on this connection.
    EXPECT_FALSE(s().connection.in_transaction());
    EXPECT_EQ(cache_size(), cache_before);

    const auto ids = import_qsos_batch(s(), contacts, nullptr, system_clock(), 3);
    ASSERT_EQ(ids.size(), 7u);
    EXPECT_EQ(cache_size(), cache_before);
    EXPECT_EQ(count("SELECT COUNT(*) FROM views"), 7);
    EXPECT_EQ(count("SELECT COUNT(*) FROM confirmations"), 7);
    store::Statement chain(s().connection, "SELECT MIN(sequence), MAX(sequence), COUNT(*), MAX(ord) FROM nodes");
    chain.step();
    // The failed import used up no sequence numbers: the chain still starts at 1. Seven contacts
    // with one confirmation each make 7 + 7 = 14 events, and the highest ord is 14 too, so the
    // numbering carries on across chunks.
    EXPECT_EQ(chain.integer(0), 1);
    EXPECT_EQ(chain.integer(1), 14);
    EXPECT_EQ(chain.integer(3), 14);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        model::Qso expected = contacts[i];
        // The received card is looked for among the confirmations instead, under card_rcvd.
        expected.fields.erase("QSL_RCVD");
        EXPECT_EQ(*model::current_qso(load_qso_view(s(), ids[i])), expected) << i;
        EXPECT_TRUE(projection::qso_confirmations(s().connection, ids[i]).at(ids[i]).contains("card_rcvd")) << i;
    }
}

// A stream read on the signing worker, a chunk at a time, stores what it
// hands on in order; one that hands on another number of contacts than it
// said (a file changed between its readings) fails and stores nothing.
TEST_F(Batches, AStreamedImportStoresWhatItHandsOnOrNothingWhenItsCountIsWrong) {
    // Announces one count and hands on another. Events equal contacts here because the sample
    // contacts have no confirmation fields to split off. The count is captured by value since the
    // stream is used after this lambda has returned.
    const auto stream_of = [](std::size_t said, std::size_t handed) {
        ContactStream stream;
        stream.contacts = said;
        stream.events = said;
        stream.read = [handed](const ContactSink& each) {
            for (std::size_t i = 0; i < handed; ++i) each(sample_qso(static_cast<int>(i)));
        };
        return stream;
    };
    // With chunks of 3, the pairs end in different places: 6 of 7 stops just after a full chunk, 8
    // of 7 runs over inside a started one, and 7 of 6 runs over right after a full one.
    for (const auto& [said, handed] : {std::pair<std::size_t, std::size_t>{7, 6}, {7, 8}, {6, 7}}) {
        EXPECT_EQ(full_error_of([&] { import_qsos_stream(s(), stream_of(said, handed), nullptr, system_clock(), 3); }),
                  "the import's contacts changed between its readings")
            << said << " " << handed;
        EXPECT_EQ(count("SELECT COUNT(*) FROM events"), 0);
    }
    const auto ids = import_qsos_stream(s(), stream_of(7, 7), nullptr, system_clock(), 3);
    ASSERT_EQ(ids.size(), 7u);
    for (std::size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(*model::current_qso(load_qso_view(s(), ids[i])), sample_qso(static_cast<int>(i))) << i;
}

TEST_F(Batches, EmptyBatchesCommitNothingAndAnEmptyServiceListNeedsNoAuthorization) {
    EXPECT_EQ(correct_qsos_batch(s(), {}, nullptr), 0u);
    EXPECT_TRUE(import_qsos_batch(s(), {}, nullptr).empty());
    EXPECT_FALSE(s().connection.in_transaction());
    // Without its secret this device can no longer be authorized. The service call returns 0
    // before it needs that, while an empty import still fails, so the empty import above has to
    // run before this line.
    storage_.store->remove(store::load_identity(s().connection).secret_id);
    EXPECT_EQ(write_qso_changes_for_service(s(), {}), 0u);
    EXPECT_NE(full_error_of([&] { import_qsos_batch(s(), {}, nullptr); }), "no error");
}

TEST_F(Batches, CorrectionsAreComparedWithTheViewAsItStoodAndRefusedAsAWhole) {
    const auto ids = import_qsos_batch(s(), {sample_qso(0), sample_qso(1), sample_qso(2)}, nullptr);
    // Puts the third contact in the trash for the case below that corrects it with its current
    // heads.
    write_qso_change(s(), ids[2], model::delete_change(), heads(ids[2]));
    model::Qso bad = sample_qso();
    bad.band = "";
    const std::string stale = "stale or incomplete heads: read QSO and explicitly select current heads";
    struct Case {
        const char* name;
        Correction entry;
        std::string message;
    };
    // The two absent cases give the same message, so a missing contact is reported before the kind
    // of change is looked at. The trash, restore and invalid cases pass current heads, so their
    // refusal cannot come from staleness.
    const Case cases[] = {
        {"absent", {new_uuid_v4(), {}, model::put_change(sample_qso())}, "cannot correct an absent QSO"},
        {"absent with a wrong kind",
         {new_uuid_v4(), {}, model::restore_change(sample_qso())},
         "cannot correct an absent QSO"},
        {"stale", {ids[0], {}, model::put_change(sample_qso())}, stale},
        {"in the trash",
         {ids[2], heads(ids[2]), model::put_change(sample_qso())},
         "a QSO in the trash or in conflict is corrected one at a time"},
        {"restore",
         {ids[0], heads(ids[0]), model::restore_change(sample_qso())},
         "only corrections and moves to the trash go in a batch"},
        {"invalid", {ids[0], heads(ids[0]), model::put_change(bad)}, "invalid band"},
    };
    // Three imports and one deletion make 4 events, and this must still be the number after all
    // the refused batches.
    const auto before = count("SELECT COUNT(*) FROM events");
    for (const Case& c : cases) {
        // The faulty entry comes after a valid one: the valid one must not land either.
        std::vector<Correction> batch{{ids[1], heads(ids[1]), model::put_change(sample_qso(7))}, c.entry};
        EXPECT_EQ(full_error_of([&] { correct_qsos_batch(s(), batch, nullptr); }), c.message) << c.name;
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM events"), before);
    EXPECT_EQ(*model::current_qso(load_qso_view(s(), ids[1])), sample_qso(1));

    // The same contact twice: both compare with the stored view and share parents.
    const auto h = heads(ids[0]);
    EXPECT_EQ(correct_qsos_batch(s(),
                                 {{ids[0], h, model::put_change(sample_qso(8))},
                                  {ids[0], h, model::put_change(sample_qso(9))},
                                  {ids[1], heads(ids[1]), model::delete_change()}},
                                 nullptr),
              3u);
    // Two edits on the same parents fork the contact: both stay as variants, and the second does
    // not replace the first.
    EXPECT_EQ(load_qso_view(s(), ids[0]).variants.size(), 2u);
    EXPECT_TRUE(load_qso_view(s(), ids[1]).deleted);
}

TEST_F(Batches, ServiceConfirmationsSkipWhatChangesNothing) {
    model::Qso qso = sample_qso();
    qso.fields["APP_KORVALE_QRZ_QSL_RCVD"] = "Y";
    const auto ids = import_qsos_batch(s(), {qso, sample_qso(1), sample_qso(2)}, nullptr);
    write_qso_change(s(), ids[2], model::delete_change(), heads(ids[2]));
    // Read before the channel is cleared, because the digests of this record are what the clearing
    // has to name.
    const auto stored = projection::qso_confirmations(s().connection, ids[0]).at(ids[0]).at("qrz_rcvd");

    const model::Confirmation same{"qrz_rcvd", {{"APP_KORVALE_QRZ_QSL_RCVD", "Y"}}, {}, {}};
    const model::Confirmation sent{"qrz_sent", {{"QRZCOM_QSO_UPLOAD_STATUS", "Y"}}, {}, {}};
    const model::Confirmation cleared{"qrz_rcvd", {}, {}, {}};
    // Each entry is passed over for its own reason, without an error: the first repeats the stored
    // value, the second meets a contact in the trash, the third an unknown id.
    EXPECT_EQ(write_qso_changes_for_service(s(), {{ids[0], same}, {ids[2], sent}, {new_uuid_v4(), sent}}), 0u);
    // Empty fields are a change when the channel holds a value, so the clearing is written and
    // counted.
    EXPECT_EQ(write_qso_changes_for_service(s(), {{ids[1], sent}, {ids[0], cleared}}), 2u);

    const auto one = projection::qso_confirmations(s().connection, ids[1]).at(ids[1]).at("qrz_sent");
    EXPECT_EQ(one.matched, projection::confirmation_match_key(sample_qso(1)));
    // The filter on empty fields picks the clearing and not the record it replaces.
    store::Statement replaced(
        s().connection,
        "SELECT json_extract(json,'$.replaces') FROM confirmations WHERE qso=? AND channel='qrz_rcvd' "
        "AND json_extract(json,'$.fields') = '{}'");
    // Named so that the view passed to bind stays valid through the step.
    const std::string id = ids[0].to_string();
    replaced.bind(1, std::string_view(id));
    ASSERT_TRUE(replaced.step());
    EXPECT_EQ(replaced.text(0), json::to_compact(stored.digests));
}

}  // namespace
}  // namespace korvale::logbooks
