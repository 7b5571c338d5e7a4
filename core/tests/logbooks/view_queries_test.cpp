/*
 * Checks how stored confirmation records are laid over contact views, first on views built in
 * memory and then through a real logbook. A record's match key decides whether its channel counts,
 * and a channel that does not fit is reported as stale while the contact keeps its own fields. The
 * same overlay is then read in several ways, for one view, for many, and for a whole log on two
 * connections, and the results have to agree with a simpler read. The last tests cover the counts
 * for field operation and the rules for matching a contact by call, band, mode group, day and
 * activity.
 */
#include "logbooks/view_queries.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "logbooks/store.hpp"
#include "logbooks/write.hpp"
#include "model/change.hpp"
#include "projection/confirmations.hpp"
#include "store/rows.hpp"
#include "store/support/edited_views.hpp"
#include "store/support/errors.hpp"
#include "store/support/identity_store.hpp"
#include "store/support/logbook.hpp"
#include "store/support/temp_folder.hpp"

namespace korvale::logbooks {
namespace {

using store::testing::sample_qso;

// The three fields each show a different effect of a LoTW record: the N is replaced, the date is
// removed when the record has none, and COMMENT_X belongs to no channel under test and has to
// survive.
model::Qso contact(std::string start = "2024-05-01T10:00:00Z") {
    model::Qso q = sample_qso();
    q.start_utc = std::move(start);
    q.fields = {{"LOTW_QSL_RCVD", "N"}, {"LOTW_QSLRDATE", "20240101"}, {"COMMENT_X", "kept"}};
    return q;
}

// Builds a view without any store behind it. A conflict is made by doubling the one variant, so
// both are expected to come out with the same fields.
model::QsoView view_of(model::Change change, bool deleted = false, bool conflict = false) {
    model::QsoView v;
    v.id = new_uuid_v4();
    v.deleted = deleted;
    v.conflict = conflict;
    v.variants.push_back(model::Variant{std::string(64, 'a'), new_uuid_v4(), std::move(change)});
    if (conflict) v.variants.push_back(v.variants.front());
    // Left in on purpose, so that an expected empty stale list proves the overlay clears what was
    // there.
    v.stale = {"left over"};
    return v;
}

// The record holds the flag but no date, so laying it over contact() has to remove LOTW_QSLRDATE.
// An empty `matched` stands for a record stored without a key.
projection::ChannelState lotw(std::optional<std::string> matched) {
    return projection::ChannelState{"d", {"d"}, {{"LOTW_QSL_RCVD", "Y"}}, std::move(matched)};
}

// The key a service stored for sample_qso() started at `start`.
std::string key_at(std::string start) { return projection::confirmation_match_key(contact(std::move(start))); }

TEST(OverlayViewConfirmations, StaleChannelsAndFields) {
    using States = std::map<std::string, projection::ChannelState>;
    const std::string fits = key_at("2024-05-01T10:00:00Z");
    // The two expectations are separate because an empty stale list does not mean the record
    // counts: in the trash and in conflict a bad key keeps the fields out without being listed.
    // For the time limit, 09:29:01 to 10:00:00 is 30 minutes 59 seconds, which is cut to 30 and
    // still fits, while 31 does not. A start that is no time has to match letter for letter, so
    // "Noon" fails against "noon".
    struct Case {
        const char* name;
        model::QsoView view;
        States state;
        std::vector<std::string> stale;
        bool laid;  // whether the lotw_rcvd record shows in the contact's fields
    } cases[] = {
        {"key 30 minutes away",
         view_of(model::put_change(contact())),
         {{"lotw_rcvd", lotw(key_at("2024-05-01T10:30:00Z"))}},
         {},
         true},
        {"key 31 minutes away",
         view_of(model::put_change(contact())),
         {{"lotw_rcvd", lotw(key_at("2024-05-01T10:31:00Z"))}},
         {"lotw_rcvd"},
         false},
        {"30 minutes 59 seconds is 30 whole minutes",
         view_of(model::put_change(contact())),
         {{"lotw_rcvd", lotw(key_at("2024-05-01T09:29:01Z"))}},
         {},
         true},
        {"unparsed starts must be equal",
         view_of(model::put_change(contact("noon"))),
         {{"lotw_rcvd", lotw(key_at("noon"))}, {"eqsl_rcvd", {"e", {"e"}, {{"EQSL_QSL_RCVD", "Y"}}, key_at("Noon")}}},
         {"eqsl_rcvd"},
         true},
        {"another call",
         view_of(model::put_change(contact())),
         {{"lotw_rcvd", lotw("SP5ABC|DL9XYZ|20m|CW|2024-05-01T10:00:00Z")}},
         {"lotw_rcvd"},
         false},
        {"four parts",
         view_of(model::put_change(contact())),
         {{"lotw_rcvd", lotw("SP5ABC|DL1XYZ|20m|CW")}},
         {"lotw_rcvd"},
         false},
        {"no key", view_of(model::put_change(contact())), {{"lotw_rcvd", lotw(std::nullopt)}}, {}, true},
        {"no fields", view_of(model::put_change(contact())), {{"card_rcvd", {"c", {"c"}, {}, "x"}}}, {}, false},
        {"in the trash", view_of(model::put_change(contact()), true), {{"lotw_rcvd", lotw(fits)}}, {}, true},
        {"in conflict", view_of(model::put_change(contact()), false, true), {{"lotw_rcvd", lotw(fits)}}, {}, true},
        // Never listed there, yet judged against each variant's own contact.
        {"stale in the trash", view_of(model::put_change(contact()), true), {{"lotw_rcvd", lotw("x")}}, {}, false},
        {"stale in conflict",
         view_of(model::put_change(contact()), false, true),
         {{"lotw_rcvd", lotw("x")}},
         {},
         false},
    };
    // Not const, because the overlay changes the view in place.
    for (Case& k : cases) {
        overlay_view_confirmations(k.view, &k.state);
        EXPECT_EQ(k.view.stale, k.stale) << k.name;
        // Every variant gets the fields, also in the trash and in conflict;
        // a record that does not count leaves the contact's own.
        for (const auto& v : k.view.variants) {
            const auto& f = v.change.contact()->fields;
            EXPECT_EQ(f.at("COMMENT_X"), "kept") << k.name;
            EXPECT_EQ(f.at("LOTW_QSL_RCVD"), k.laid ? "Y" : "N") << k.name;
            EXPECT_EQ(f.contains("LOTW_QSLRDATE"), !k.laid) << k.name;  // the channel's fields go first
            // Holds for the one case with an eQSL record too, as that record is stale there.
            EXPECT_FALSE(f.contains("EQSL_QSL_RCVD")) << k.name;
        }
    }

    // Fields that change what the contact holds in one go: a name comes in
    // between two of its own (EQSL_QSL_RCVD), one goes (LOTW_QSLRDATE), one
    // changes, and a record stored with a name outside its channel's shows
    // it too.
    model::QsoView mixed = view_of(model::put_change(contact()));
    // Both keys fit, so both records count. The contact goes in with COMMENT_X, LOTW_QSL_RCVD and
    // LOTW_QSLRDATE and comes out with four names: two added, one removed and one changed from N
    // to Y.
    States mixed_state{{"eqsl_rcvd", {"e", {"e"}, {{"EQSL_QSL_RCVD", "Y"}, {"ZZ_OUTSIDE", "1"}}, fits}},
                       {"lotw_rcvd", lotw(fits)}};
    overlay_view_confirmations(mixed, &mixed_state);
    using Fields = std::vector<std::pair<std::string, std::string>>;
    const auto& mixed_fields = mixed.variants[0].change.contact()->fields;
    // Copied into a list so that the comparison covers the order of the names as well as their
    // values.
    Fields laid_out;
    for (const auto& [name, value] : mixed_fields) laid_out.emplace_back(name.str(), value);
    EXPECT_EQ(laid_out,
              (Fields{{"COMMENT_X", "kept"}, {"EQSL_QSL_RCVD", "Y"}, {"LOTW_QSL_RCVD", "Y"}, {"ZZ_OUTSIDE", "1"}}));

    // Without stored state: stale emptied, contact unchanged; a delete
    // variant carries nothing to overlay.
    model::QsoView plain = view_of(model::put_change(contact()));
    overlay_view_confirmations(plain, nullptr);
    EXPECT_TRUE(plain.stale.empty());
    // Compares the whole contact, so the N and the date have to be there still.
    EXPECT_EQ(*plain.variants[0].change.contact(), contact());
    model::QsoView gone = view_of(model::delete_change(), true);
    States s{{"lotw_rcvd", lotw("x")}};
    overlay_view_confirmations(gone, &s);
    EXPECT_EQ(gone.variants[0].change, model::delete_change());
}

// Runs the queries against a logbook on disk. Tests either write contacts through write_qso_change
// or keep views in memory and store just the records for their ids.
class ViewQueries : public ::testing::Test {
protected:
    void SetUp() override { store_.emplace(init_store(dir_.path() / "book", "shack", true, storage_.store)); }
    store::Store& s() { return *store_; }

    // Stores a record directly, under a digest the test picks, which can be a short label such as
    // "d0". The contact need not exist: one test passes fresh ids to get records that belong to no
    // view.
    void confirm(const Uuid& qso, std::string digest, std::string channel, std::map<std::string, std::string> fields) {
        projection::insert_confirmation(s().connection, digest, qso, "2024-05-02T10:00:00Z", new_uuid_v4(),
                                        model::Confirmation{std::move(channel), std::move(fields), {}, std::nullopt});
    }
    // Read right before a write, these are the parents that make the change replace what the
    // contact holds now. An empty list is used for the first write of a new contact.
    std::vector<std::string> heads(const Uuid& id) {
        std::vector<std::string> out;
        for (const auto& v : load_qso_view(s(), id).variants) out.push_back(v.head);
        return out;
    }

    // The store is declared last and so destroyed first, before the identities it was given and
    // the folder its database lies in.
    store::testing::TempFolder dir_;
    store::testing::MemoryIdentities storage_;
    std::optional<store::Store> store_;
};

// 64 views read their records one contact at a time, 65 all at once: the
// same overlay either way.
TEST_F(ViewQueries, OverlayReadsAlikeForFewAndMany) {
    std::vector<model::QsoView> many;
    for (int i = 0; i < 65; ++i) {
        many.push_back(view_of(model::put_change(contact())));
        // The index is stored as the field's value, so a record laid over the wrong contact shows
        // up as a wrong number.
        confirm(many.back().id, "d" + std::to_string(i), "lotw_rcvd", {{"LOTW_QSL_RCVD", std::to_string(i)}});
    }
    // Copied before either overlay runs, so both calls start from the same untouched views. The
    // 65th view is the one left out, which puts this list on the other side of the limit.
    std::vector<model::QsoView> few(many.begin(), many.begin() + 64);
    overlay_confirmations(s(), many);
    overlay_confirmations(s(), few);
    ASSERT_EQ(few.size(), 64u);
    for (std::size_t i = 0; i < few.size(); ++i) {
        EXPECT_EQ(few[i], many[i]) << i;
        EXPECT_EQ(few[i].variants[0].change.contact()->fields.at("LOTW_QSL_RCVD"), std::to_string(i));
    }
}

// A log large enough for the workers, each view read all at once as it
// reads alone: views without records between confirmed ones, records of
// contacts that are not among the views, and two channels on one contact.
TEST_F(ViewQueries, AWholeLogReadsAsEachViewAlone) {
    // The views exist in memory alone, and the store holds just their records. Of 1200 contacts,
    // 400 get a LoTW record, 172 a card record and 60 more records go to unknown ids. Multiples of
    // 21, such as 0, 21 and 42, have both channels.
    std::vector<model::QsoView> all;
    for (int i = 0; i < 1200; ++i) {
        all.push_back(view_of(model::put_change(contact())));
        if (i % 3 == 0)
            confirm(all.back().id, "l" + std::to_string(i), "lotw_rcvd", {{"LOTW_QSL_RCVD", std::to_string(i)}});
        if (i % 7 == 0) confirm(all.back().id, "c" + std::to_string(i), "card_rcvd", {{"QSL_RCVD", "Y"}});
        if (i % 20 == 0) confirm(new_uuid_v4(), "x" + std::to_string(i), "lotw_rcvd", {{"LOTW_QSL_RCVD", "Y"}});
    }
    // Taken before the overlay, as the views read alone must not start from fields already laid
    // over.
    std::vector<model::QsoView> each = all;
    overlay_confirmations(s(), all);
    for (std::size_t i = 0; i < each.size(); ++i) {
        std::vector<model::QsoView> alone{each[i]};
        overlay_confirmations(s(), alone);
        // Stops at the first difference, since one misplaced record could make hundreds of later
        // views differ too.
        ASSERT_EQ(all[i], alone[0]) << i;
        const auto& fields = all[i].variants[0].change.contact()->fields;
        // Comparing the two reads would not notice an error they share, so the values are also
        // checked against the rule that stored them. The N is the contact's own value, left where
        // no record exists.
        EXPECT_EQ(fields.at("LOTW_QSL_RCVD"), i % 3 == 0 ? std::to_string(i) : "N") << i;
        EXPECT_EQ(fields.contains("QSL_RCVD"), i % 7 == 0) << i;
    }
}

TEST_F(ViewQueries, ViewsAndTrashedContactsWithTheirConfirmations) {
    // The writes below share one timestamp, so time cannot tell which content is the later one;
    // the parents have to.
    FixedClock clock(UtcTime{1714557600, 0});
    const Uuid live = new_uuid_v4(), trashed = new_uuid_v4(), edited = new_uuid_v4();
    write_qso_change(s(), live, model::put_change(contact()), {}, {}, clock);
    write_qso_change(s(), trashed, model::put_change(contact()), {}, {}, clock);
    // With the current head as parent the delete follows the content and puts the contact in the
    // trash. A delete written beside it would make a conflict.
    write_qso_change(s(), trashed, model::delete_change(), heads(trashed), {}, clock);
    // Two contents under one timestamp: the trash holds the one its delete
    // was written over.
    write_qso_change(s(), edited, model::put_change(contact()), {}, {}, clock);
    model::Qso second = contact();
    second.comment = "second";
    write_qso_change(s(), edited, model::put_change(second), heads(edited), {}, clock);
    write_qso_change(s(), edited, model::delete_change(), heads(edited), {}, clock);
    // Stored after the delete, so the trash has to pick up records of contacts that are already
    // deleted.
    confirm(trashed, "c1", "card_rcvd", {{"QSL_RCVD", "Y"}});
    confirm(live, "c2", "card_rcvd", {{"QSL_RCVD", "Y"}});

    const auto views = current_qso_views(s());
    ASSERT_EQ(views.size(), 3u);
    EXPECT_TRUE(std::is_sorted(views.begin(), views.end(), [](auto& a, auto& b) { return a.id < b.id; }));
    EXPECT_EQ(load_qso_with_confirmations(s(), live).variants[0].change.contact()->fields.at("QSL_RCVD"), "Y");
    EXPECT_EQ(store::testing::error_of([&] { load_qso_with_confirmations(s(), new_uuid_v4()); }), "QSO not found");

    // Starting from 0 brings in all three contacts, including the two in the trash.
    const auto changed = changed_qso_views(s(), 0);
    EXPECT_EQ(changed.views.size(), 3u);
    for (const auto& v : changed.views) {
        if (v.id != live) continue;
        EXPECT_EQ(v.variants[0].change.contact()->fields.at("QSL_RCVD"), "Y");
    }

    // In the trash and in conflict, and in the trash without stored
    // content: both left out, as is the live contact.
    const Uuid conflicted = new_uuid_v4(), erased = new_uuid_v4();
    // The contact is first put in the trash in the normal way; the helper then brings it into
    // conflict and adds a second id whose trash entry has no content.
    write_qso_change(s(), conflicted, model::put_change(contact()), {}, {}, clock);
    write_qso_change(s(), conflicted, model::delete_change(), heads(conflicted), {}, clock);
    store::testing::add_trash_of_no_content(s().connection, conflicted, erased);
    ASSERT_TRUE(load_qso_view(s(), conflicted).conflict);
    // The three contacts from above and these two: being in the trash or in conflict does not take
    // a contact out of the current views.
    EXPECT_EQ(current_qso_views(s()).size(), 5u);
    const auto trash = qsos_with_confirmations(s());
    ASSERT_EQ(trash.size(), 2u);
    EXPECT_EQ(trash.at(trashed).fields.at("QSL_RCVD"), "Y");
    EXPECT_EQ(trash.at(edited).comment, "second");
    // The card records belong to the other two contacts, so this one must not show any.
    EXPECT_FALSE(trash.at(edited).fields.contains("QSL_RCVD"));
}

// A correction that moves a contact away from the key its service records
// were written for: the records stay stored and their channels stale, they
// count in no read, and they count again once the contact is corrected
// back. An edit sent as the view showed it writes no record either way.
// The card record carries no key and always counts.
TEST_F(ViewQueries, ServiceRecordsCountOnlyWhileTheirKeyFitsTheContact) {
    FixedClock clock(UtcTime{1714557600, 0});
    // Writing these fields stores records for three channels: lotw_rcvd with two fields, qrz_rcvd
    // and card_rcvd. The first two are bound to the contact's key and can become stale.
    model::Qso logged = store::testing::sample_qso();
    logged.fields = {
        {"LOTW_QSL_RCVD", "Y"}, {"LOTW_QSLRDATE", "20240502"}, {"APP_KORVALE_QRZ_QSL_RCVD", "Y"}, {"QSL_RCVD", "Y"}};
    // Counts the records of the whole log, including those of contacts from earlier cases, so it
    // has to be compared with a number taken in the same case.
    const auto records = [&] {
        store::Statement st(s().connection, "SELECT COUNT(*) FROM confirmations");
        st.step();
        return st.integer(0);
    };
    const auto shown = [&](const Uuid& id) { return *model::current_qso(load_qso_with_confirmations(s(), id)); };
    // Starts from the contact as shown, with the records that count laid over it. While a channel
    // is stale its fields are missing from what is sent back, and that must not be taken as a wish
    // to remove the record.
    const auto edit = [&](const Uuid& id, const std::function<void(model::Qso&)>& change) {
        model::Qso q = shown(id);
        change(q);
        write_qso_change(s(), id, model::put_change(q), heads(id), {}, clock);
    };
    // Puts back the parts the key is made of and leaves the other fields as they are shown.
    const auto key_back = [&](model::Qso& q) {
        q.station_callsign = logged.station_callsign;
        q.call = logged.call;
        q.band = logged.band;
        q.mode = logged.mode;
        q.start_utc = logged.start_utc;
    };

    // Each correction touches one part of the key. A portable suffix on the call still fits, and
    // so does a start 30 minutes 59 seconds later, which counts as 30 whole minutes; at 31 minutes
    // the records stop counting.
    const struct {
        const char* name;
        std::function<void(model::Qso&)> correct;
        bool stale;
    } cases[] = {
        {"another call", [](model::Qso& q) { q.call = "DL1XYA"; }, true},
        {"the same call portable", [](model::Qso& q) { q.call = "DL1XYZ/P"; }, false},
        {"another station", [](model::Qso& q) { q.station_callsign = "SP5ABD"; }, true},
        {"another band", [](model::Qso& q) { q.band = "40m"; }, true},
        {"another mode group", [](model::Qso& q) { q.mode = "SSB"; }, true},
        {"31 minutes later", [](model::Qso& q) { q.start_utc = "2024-05-01T10:31:00Z"; }, true},
        {"30 minutes 59 seconds later", [](model::Qso& q) { q.start_utc = "2024-05-01T10:30:59Z"; }, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // A fresh contact for each case. Earlier ones stay in the log, so the checks below ask
        // about this id instead of comparing whole results.
        const Uuid id = new_uuid_v4();
        write_qso_change(s(), id, model::put_change(logged), {}, {}, clock);
        // Taken after the first write, which is the one that stores the records.
        const std::int64_t stored = records();
        // Asks the different reads the same question, as each could judge the key in its own way:
        // the single view, the QRZ labels, the search by channel flag, and the QRZ set filled in
        // with the changed views.
        const auto counted = [&](bool counts) {
            const model::QsoView view = load_qso_with_confirmations(s(), id);
            const std::vector<std::string> stale{"lotw_rcvd", "qrz_rcvd"};
            EXPECT_EQ(view.stale, counts ? std::vector<std::string>() : stale);
            const auto& fields = model::current_qso(view)->fields;
            EXPECT_EQ(fields.contains("LOTW_QSL_RCVD"), counts);
            EXPECT_EQ(fields.contains("LOTW_QSLRDATE"), counts);
            EXPECT_EQ(fields.contains("APP_KORVALE_QRZ_QSL_RCVD"), counts);
            EXPECT_EQ(fields.at("QSL_RCVD"), "Y");
            const model::UuidSet one{id};
            EXPECT_EQ(qrz_confirmation_labels(s(), one).contains(id), counts);
            EXPECT_EQ(
                contacts_with_channel_flag(s(), std::nullopt, "qrz_rcvd", "APP_KORVALE_QRZ_QSL_RCVD").contains(id),
                counts);
            model::UuidSet qrz;
            // The lowest possible starting point leaves no view out, however early it was changed.
            changed_qso_views(s(), std::numeric_limits<std::int64_t>::min(), &qrz);
            EXPECT_EQ(qrz.contains(id), counts);
            EXPECT_EQ(records(), stored);  // nothing written, nothing removed
        };
        edit(id, k.correct);
        counted(!k.stale);
        // This edit begins while the records may be stale, so their fields are not part of what is
        // written. They can come back only from the stored records.
        edit(id, key_back);
        counted(true);
    }
}

// A confirmation written for a stale channel, with the very fields of the
// stale record, replaces it and is bound to the contact as it now is.
TEST_F(ViewQueries, ARecordForAStaleChannelReplacesTheStaleOne) {
    FixedClock clock(UtcTime{1714557600, 0});
    model::Qso q = store::testing::sample_qso();
    q.fields = {{"LOTW_QSL_RCVD", "Y"}, {"LOTW_QSLRDATE", "20240502"}};
    const Uuid id = new_uuid_v4();
    write_qso_change(s(), id, model::put_change(q), {}, {}, clock);
    // Kept to prove later that a new record took the place of this one, since the fields of both
    // are equal.
    const std::string before = projection::qso_confirmations(s().connection, id).at(id).at("lotw_rcvd").digest;
    q.call = "DL1XYA";
    // Sends the LoTW fields just as the contact showed them, so they are no news and no record is
    // written. The call no longer fits the old record, and the channel becomes stale.
    write_qso_change(s(), id, model::put_change(q), heads(id), {}, clock);
    ASSERT_EQ(load_qso_with_confirmations(s(), id).stale, std::vector<std::string>{"lotw_rcvd"});

    // The same content again, with a different result: the contact now shows no LoTW fields, so
    // sending them is a new confirmation and a record is written with the key of the new call.
    write_qso_change(s(), id, model::put_change(q), heads(id), {}, clock);
    const model::QsoView view = load_qso_with_confirmations(s(), id);
    EXPECT_TRUE(view.stale.empty());
    EXPECT_EQ(model::current_qso(view)->fields.at("LOTW_QSL_RCVD"), "Y");
    const projection::ChannelState now = projection::qso_confirmations(s().connection, id).at(id).at("lotw_rcvd");
    EXPECT_NE(now.digest, before);
    EXPECT_EQ(now.digests, std::vector<std::string>{now.digest});  // the stale record is replaced
    EXPECT_EQ(now.matched, projection::confirmation_match_key(q));
}

// A log of more than 64 views, whose first read takes the views and their
// records on two connections at once.
class WholeLogRead : public ViewQueries {
protected:
    // 70 contacts are enough to pass the limit of 64. Those at 0, 4, 8 up to 68 get a LoTW record,
    // which makes 18, and contact 1, which has none of these, gets the QRZ record. The tests rely
    // on these positions.
    void SetUp() override {
        ViewQueries::SetUp();
        for (int i = 0; i < 70; ++i) ids_.push_back(log_contact(i, i % 4 == 0));
        confirm(ids_[1], "q1", "qrz_rcvd", {{"APP_KORVALE_QRZ_QSL_RCVD", "Y"}});
    }
    // The confirmation is sent as fields of the contact, and the write turns it into a record of
    // the lotw_rcvd channel.
    Uuid log_contact(int n, bool confirmed) {
        model::Qso q = store::testing::sample_qso(n);
        if (confirmed) q.fields = {{"LOTW_QSL_RCVD", "Y"}, {"LOTW_QSLRDATE", "20240102"}};
        const Uuid id = new_uuid_v4();
        write_qso_change(s(), id, model::put_change(q), {}, {}, clock_);
        return id;
    }
    // What one connection reads of the whole log, in one transaction.
    std::pair<projection::ViewChanges, model::UuidSet> on_one_connection() {
        model::UuidSet qrz;
        // Keeps the views and the records read after them at one moment of the log, which makes
        // this the result the read on two connections is measured against.
        store::Transaction snapshot(s().connection, store::Transaction::Kind::deferred);
        auto changes = changed_qso_views(s(), std::numeric_limits<std::int64_t>::min(), &qrz);
        snapshot.commit();
        return {std::move(changes), std::move(qrz)};
    }
    // A write from another handle on the same file, as another thread of
    // the window makes one.
    void from_elsewhere(const std::function<void(store::Store&)>& write) {
        // Opened and closed within the call, so the write is complete when the caller goes on.
        store::Store other = open_store(dir_.path() / "book", storage_.store);
        write(other);
    }

    FixedClock clock_{UtcTime{1714557600, 0}};
    // In the order of writing, so ids_[n] is the contact made from sample n.
    std::vector<Uuid> ids_;
};

// One row gets text that is not valid UTF-8 and the other an integer instead of text. Both have to
// be reported by id without failing the read of the remaining views.
TEST_F(WholeLogRead, ReadsAsOneConnectionDoes) {
    // Rows damaged outside korvale are named, as one connection names them.
    s().connection.execute_batch(
        fmt::format("UPDATE views SET json=CAST(x'7bff' AS TEXT) WHERE id='{}'; UPDATE views SET json=7 WHERE id='{}'",
                    ids_[5].to_string(), ids_[6].to_string()));
    model::UuidSet qrz;
    projection::CurrentRecords spent;
    const auto read = all_qso_views(s(), &qrz, &spent);
    // Read from the same unchanged log, so any difference comes from the way of reading.
    const auto [expected, expected_qrz] = on_one_connection();
    EXPECT_EQ(read, expected);
    EXPECT_EQ(qrz, expected_qrz);
    EXPECT_EQ(qrz, model::UuidSet{ids_[1]});
    // Sorted on both sides, because the ids are random and follow no order the test knows.
    std::vector<std::string> damaged = read.damaged;
    std::sort(damaged.begin(), damaged.end());
    std::vector<std::string> expected_damaged{ids_[5].to_string(), ids_[6].to_string()};
    std::sort(expected_damaged.begin(), expected_damaged.end());
    EXPECT_EQ(damaged, expected_damaged);
    // The 70 contacts less the two damaged ones.
    ASSERT_EQ(read.views.size(), 68u);
    for (const model::QsoView& v : read.views) {
        if (v.id == ids_[8]) {
            EXPECT_EQ(v.variants[0].change.contact()->fields.at("LOTW_QSL_RCVD"), "Y");
        }
    }
    EXPECT_EQ(spent.size(), 19u);  // every fourth contact, and the QRZ record
    // The read must close what it opened on the caller's connection, or the next transaction there
    // would find one still running.
    EXPECT_FALSE(s().connection.in_transaction());
}

// A write that lands after the first read transaction began and before the
// second did: both are opened again and the read shows the log with it,
// never the views of one moment with the records of another. A log written
// at every try is read on one connection.
TEST_F(WholeLogRead, AWriteBetweenTheTwoTransactionsIsSeenWhole) {
    // `tries` is how often the hook between the two transactions is expected to run. One write
    // spoils the first try and the second succeeds, giving 2; with a write at each try it runs 3
    // times before the read falls back to one connection.
    struct Case {
        const char* name;
        std::function<void(store::Store&)> write;
        bool every_try;
        int tries;
    };
    // Contact 2 has no record from the set-up, so the one written here is new. Its parent is read
    // through the other handle, the same one that writes.
    const auto confirm_existing = [this](store::Store& other) {
        model::Qso q = store::testing::sample_qso(2);
        q.fields = {{"EQSL_QSL_RCVD", "Y"}};
        write_qso_change(other, ids_[2], model::put_change(q), {load_qso_view(other, ids_[2]).variants[0].head}, {},
                         clock_);
    };
    // Takes a new id at each call, so it can run again at each try without conflicting with its
    // earlier contacts.
    const auto add_contact = [this](store::Store& other) {
        write_qso_change(other, new_uuid_v4(), model::put_change(store::testing::sample_qso(3)), {}, {}, clock_);
    };
    const std::vector<Case> cases = {
        {"a confirmation of a contact read", confirm_existing, false, 2},
        {"a new contact", add_contact, false, 2},
        {"a new contact at every try", add_contact, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int tries = 0;
        const auto read = all_qso_views(s(), nullptr, nullptr, [&] {
            // The count goes up on each call, including those that write nothing, so it gives the
            // number of tries and not of writes.
            if (tries++ == 0 || c.every_try) from_elsewhere(c.write);
        });
        EXPECT_EQ(tries, c.tries);
        // Compared with a read made afterwards, which contains the late writes. A read that missed
        // the last one would differ here.
        EXPECT_EQ(read, on_one_connection().first);
    }
    // Checks the contact itself, because the comparison above would also pass if both reads left
    // the new record out.
    for (const model::QsoView& v : on_one_connection().first.views) {
        if (v.id == ids_[2]) {
            EXPECT_EQ(v.variants[0].change.contact()->fields.at("EQSL_QSL_RCVD"), "Y");
        }
    }
}

// A record that cannot be read fails the read with the error one
// connection gives, from the second connection's thread as well.
TEST_F(WholeLogRead, ARecordThatDoesNotReadFailsTheRead) {
    // The second text is put into the SET clause of an UPDATE, so each case damages one column of
    // the same record.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"json that is no confirmation", "json='{\"channel\":1}'"},
        {"a timestamp that is not UTF-8", "timestamp=CAST(x'ff' AS TEXT)"},
    };
    for (const auto& [name, change] : cases) {
        SCOPED_TRACE(name);
        s().connection.execute_batch(fmt::format("UPDATE confirmations SET {} WHERE digest='q1'", change));
        const std::string expected = store::testing::error_of([&] { on_one_connection(); });
        // Without this, two reads that both succeed would compare as equal and the test would
        // prove nothing.
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(store::testing::error_of([&] { all_qso_views(s()); }), expected);
        // A failed read has to end its transaction as well; the repair below and the next case use
        // this connection.
        EXPECT_FALSE(s().connection.in_transaction());
        // Restores both columns whichever was damaged, so the next case fails for its own reason
        // alone.
        s().connection.execute_batch(
            "UPDATE confirmations SET json='{\"channel\":\"qrz_rcvd\",\"fields\":{}}', timestamp='t' WHERE digest='q1'");
    }
}

TEST_F(ViewQueries, FieldOperationCounts) {
    store::Connection& c = s().connection;
    c.execute_batch(
        "INSERT INTO meta(id,json) VALUES ('field/session/a','{\"phase\":\"paused\"}'),"
        "('field/session/b','{\"phase\":\"finished\"}'),('field/session/c','{\"phase\":\"active\"}'),"
        "('field/draft/d','{\"phase\":\"active\"}')");
    // The paused and the active session count, the finished one does not. The draft is active too
    // but lies under another prefix.
    EXPECT_EQ(count_open_activations(c), 2);

    // Writes just the parts of a view these counts look at, the start, the activity and the state,
    // and not a complete contact.
    const auto row = [](int state, const char* start, const char* activity) {
        return fmt::format(
            R"(('{}','{{"variants":[{{"change":{{"qso":{{"start_utc":"{}","fields":{{"APP_KORVALE_ACTIVITY_ID":"{}"}}}}}}}}]}}',{}))",
            new_uuid_v4().to_string(), start, activity, state);
    };
    // The first two rows count, the second at 23:59 being still the same day. The others each fail
    // on one point: state 1, midnight of the next day, and another activity.
    c.execute_batch("INSERT INTO views(id,json,state) VALUES " + row(0, "2024-05-01T10:00:00Z", "act") + "," +
                    row(0, "2024-05-01T23:59:00Z", "act") + "," + row(1, "2024-05-01T10:00:00Z", "act") + "," +
                    row(0, "2024-05-02T00:00:00Z", "act") + "," + row(0, "2024-05-01T10:00:00Z", "other"));
    EXPECT_EQ(count_activity_contacts_on_day(c, "act", "2024-05-01"), 2);
    EXPECT_EQ(count_activity_contacts_on_day(c, "act", "2024-05-03"), 0);
}

TEST(ContactMatching, CallBandAndModeGroup) {
    model::Qso q = sample_qso();  // DL1XYZ, 20m, CW, 2024-05-01T10:00:00Z
    q.fields = {{"APP_KORVALE_ACTIVITY_ID", "act"}};
    // Call and band are compared without regard to case or outer blanks, and the mode without
    // regard to case. An empty band or mode matches nothing, and a band of one blank counts as
    // empty.
    struct Case {
        const char* name;
        const char *call, *band, *mode;
        bool same;
    } cases[] = {
        {"equal", "DL1XYZ", "20m", "CW", true},       {"blank and lower case", " dl1xyz", "20M ", "CW", true},
        {"same group", "DL1XYZ", "20m", "cw", true},  {"other group", "DL1XYZ", "20m", "SSB", false},
        {"empty band", "DL1XYZ", " ", "CW", false},   {"empty mode", "DL1XYZ", "20m", "", false},
        {"other call", "DL2XYZ", "20m", "CW", false}, {"other band", "DL1XYZ", "40m", "CW", false},
    };
    for (const Case& k : cases) EXPECT_EQ(same_call_and_mode_group(q, k.call, k.band, k.mode), k.same) << k.name;

    // The prefix is compared with the beginning of the start time, so an empty one accepts any
    // day. Without an activity that part is not checked; with one it has to be equal including
    // case, so "Act" does not match "act".
    struct Day {
        const char* name;
        const char* prefix;
        std::optional<std::string> activity;
        bool same;
    } days[] = {
        {"day, no activity", "2024-05-01", std::nullopt, true},
        {"day and activity", "2024-05-01", "act", true},
        {"other activity", "2024-05-01", "Act", false},
        {"other day", "2024-05-02", std::nullopt, false},
        {"empty prefix", "", std::nullopt, true},
    };
    for (const Day& k : days)
        EXPECT_EQ(same_call_mode_day_and_activity(q, "DL1XYZ", "20m", "CW", k.prefix, k.activity), k.same) << k.name;
    q.fields.clear();
    // The prefix "2024" fits the start, so the missing activity field alone decides. In the next
    // line it is the empty band, with no activity asked for.
    EXPECT_FALSE(same_call_mode_day_and_activity(q, "DL1XYZ", "20m", "CW", "2024", std::string("act")));
    EXPECT_FALSE(same_call_mode_day_and_activity(q, "DL1XYZ", "", "CW", "2024", std::nullopt));
}

}  // namespace
}  // namespace korvale::logbooks
