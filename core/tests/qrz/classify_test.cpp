// One account's contacts and entries sorted into outcomes, the review rows
// beside them, the list caps and the call lookups.
#include "qrz/classify.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "qrz/send.hpp"
#include "qrz/support/contacts.hpp"

namespace korvale::qrz {
namespace {

using testing::id_of;
using testing::qso;

// Ids follow the position in live, counted from 1, so the first contact is id_of(1) and the
// numbers beside the test data are the ids to expect. Trashed contacts get none. The fingerprint
// is replaced by "fp:" and the call, which makes receipts readable and easy to compare.
CheckContext context_of(std::vector<model::Qso> live, std::vector<model::Qso> trashed = {}) {
    std::vector<Uuid> ids;
    for (std::size_t i = 0; i < live.size(); ++i) ids.push_back(id_of(static_cast<unsigned>(i + 1)));
    CheckContext c = qrz_check_context(std::move(ids), std::move(live), trashed);
    c.fingerprint = [](const model::Qso& q) { return "fp:" + q.call; };
    return c;
}

// For tests in which no contact should need a lookup. A call marks the test as failed but lets it
// run on, and the empty result is what a failed lookup returns.
const CallLookup kNoLookup = [](const model::Qso&) -> std::optional<std::vector<QrzEntry>> {
    ADD_FAILURE() << "no call lookup expected";
    return std::nullopt;
};

// Every contact has its own call except where two must compete, so each outcome can be traced to
// one group. Contact 9 was made under another station callsign and must appear in no list of this
// account.
TEST(QrzClassify, EveryOutcomeWithItsContacts) {
    CheckContext c = context_of(
        {
            qso("2024-05-01T10:00:00Z", "EXACT"),   // 1: exact pair, confirmed
            qso("2024-05-01T10:00:00Z", "ONETWO"),  // 2: one here, two there
            qso("2024-05-01T10:00:00Z", "TWOONE"),  // 3, 4: two here, one there
            qso("2024-05-01T10:00:00Z", "TWOONE"),
            qso("2024-05-01T10:03:00Z", "NEAR"),                          // 5: its entry 3 minutes earlier
            qso("2024-05-01T10:20:00Z", "SAMEDAY"),                       // 6: 20 minutes off
            qso("2024-05-01T10:20:00Z", "OTHERBAND"),                     // 7: 20 minutes off on 40m
            qso("2024-05-01T12:00:00Z", "SPARE"),                         // 8: exact, and a spare 3 minutes off
            qso("2024-05-01T12:00:00Z", "OTHER", "20m", "CW", "SP9ZZZ"),  // 9: no account
            qso("2024-05-01T10:00:00Z", "EXACT2"),                        // 10: exact pair, not confirmed
        },
        {qso("2024-05-02T09:00:00Z", "TRASHED"), qso("2024-05-02T09:00:00Z", "TRASHFAR")});
    // Holds the account's callsign, its entries and the keys of the confirmed ones. Later lines
    // pick entries by position, so a new entry belongs at the end.
    AccountBook book{"SP5AAA",
                     {
                         qso("2024-05-01T10:00:00Z", "EXACT"),
                         qso("2024-05-01T10:00:00Z", "ONETWO"),
                         qso("2024-05-01T10:00:00Z", "ONETWO"),
                         qso("2024-05-01T10:00:00Z", "TWOONE"),
                         qso("2024-05-01T10:00:00Z", "NEAR"),
                         qso("2024-05-01T10:00:00Z", "SAMEDAY"),
                         qso("2024-05-01T10:00:00Z", "OTHERBAND", "40m"),
                         qso("2024-05-01T12:00:00Z", "SPARE"),
                         qso("2024-05-01T12:03:00Z", "SPARE"),
                         qso("2024-05-02T09:02:00Z", "TRASHED"),
                         qso("2024-05-02T09:30:00Z", "TRASHFAR"),
                         qso("2024-06-01T09:00:00Z", "ONLY"),
                         qso("2024-05-01T10:00:00Z", "EXACT2"),
                     },
                     {}};
    // The status field is data on the entry only; the receipt's confirmed flag follows the key put
    // into book.confirmed two lines below.
    book.entries.front().fields.insert({"APP_QRZLOG_STATUS", "C"});
    // Entry 11 is ONLY. It gets an extra field so that the end of the test can see the fields
    // dropped.
    book.entries[11].fields.insert({"APP_QRZLOG_LOGID", "77"});
    book.confirmed.insert(qrz_contact_key(book.entries.front()));
    // The lookup finds nothing, so the row in missing_closest for contact 7 has to come from the
    // fetched entries.
    classify_qrz_logbook(c, book, [](const model::Qso&) { return std::vector<QrzEntry>{}; });
    const QrzCheckReport& r = c.report;

    // Only one-to-one exact pairs earn a receipt: contacts 1, 8 and 10. The spare entry beside
    // contact 8 does not take its receipt away.
    ASSERT_EQ(c.receipts.size(), 3u);
    EXPECT_EQ(c.receipts.at(id_of(1)), (PairReceipt{"fp:EXACT", true}));
    EXPECT_EQ(c.receipts.at(id_of(8)), (PairReceipt{"fp:SPARE", false}));
    EXPECT_EQ(c.receipts.at(id_of(10)), (PairReceipt{"fp:EXACT2", false}));

    // The counter counts contacts in the log, 1 for ONETWO and 2 for TWOONE, while the list has
    // one row for each group.
    EXPECT_EQ(r.ambiguous, 3u);
    ASSERT_EQ(r.ambiguous_list.size(), 2u);
    EXPECT_EQ(r.ambiguous_list[0].call, "ONETWO");
    EXPECT_EQ(r.ambiguous_list[0].here, 1u);
    EXPECT_EQ(r.ambiguous_list[0].there, 2u);
    EXPECT_EQ(r.ambiguous_list[1].ids, (std::vector<Uuid>{id_of(3), id_of(4)}));
    EXPECT_EQ(r.ambiguous_list[1].here, 2u);
    EXPECT_EQ(r.ambiguous_list[1].there, 1u);

    EXPECT_EQ(r.near_only, 1u);
    ASSERT_EQ(r.near.size(), 1u);
    EXPECT_EQ(r.near[0].id, id_of(5));
    // Minutes are QRZ's time less the log's: 10:00 against 10:03 gives -3. The spare further down
    // is later than its contact and gives +3.
    EXPECT_EQ(r.near[0].minutes, -3);
    EXPECT_EQ(r.near[0].differs, std::vector<std::string>{"time"});
    // A near row leaves kind unset; rows in close carry it.
    EXPECT_FALSE(r.near[0].kind);

    // Same call and band on the same day, but 20 minutes apart: too far for near, and still not
    // counted as missing from QRZ.
    EXPECT_EQ(r.same_day_count, 1u);
    ASSERT_EQ(r.same_day.size(), 1u);
    EXPECT_EQ(r.same_day[0].id, id_of(6));
    EXPECT_EQ(r.same_day[0].minutes, -20);

    // OTHERBAND is as far off in time as SAMEDAY, but its entry is on 40m, so the contact counts
    // as missing. The entry is still shown as the closest one, with both differences named.
    EXPECT_EQ(r.not_in_qrz, std::vector<Uuid>{id_of(7)});
    ASSERT_EQ(r.missing_closest.size(), 1u);
    EXPECT_EQ(r.missing_closest[0].there_band, "40m");
    EXPECT_EQ(r.missing_closest[0].differs, (std::vector<std::string>{"time", "band"}));

    // The contact already has its exact pair at 12:00, so the entry at 12:03 is left over. It is
    // reported in close and kept in c.spares, not among the entries found only at QRZ.
    EXPECT_EQ(r.close_count, 1u);
    ASSERT_EQ(r.close.size(), 1u);
    EXPECT_EQ(r.close[0].id, id_of(8));
    EXPECT_EQ(r.close[0].minutes, 3);
    EXPECT_EQ(r.close[0].kind, "near");
    ASSERT_EQ(c.spares.size(), 1u);
    EXPECT_EQ(c.spares[0].kind, "near");
    EXPECT_EQ(c.spares[0].entry.start_utc, "2024-05-01T12:03:00Z");

    // TRASHED has its contact in the trash; TRASHFAR is 30 minutes off its
    // trashed contact, too far for the trash to count; the 40m entry has no
    // live contact of its band
    ASSERT_EQ(c.qrz_only.size(), 3u);
    // The 40m entry is listed here although it also served as the closest row of contact 7: being
    // shown there does not use it up.
    EXPECT_EQ(c.qrz_only[0].call, "OTHERBAND");
    EXPECT_EQ(c.qrz_only[1].call, "TRASHFAR");
    EXPECT_EQ(c.qrz_only[2].call, "ONLY");
    // The log id given to this entry above is gone, so the entries kept here travel without their
    // extra fields.
    EXPECT_TRUE(c.qrz_only[2].fields.empty());
}

// The log writes a band with white space where QRZ writes none, or the
// other way round: still exact pairs, and QRZ's confirmation counts.
TEST(QrzClassify, BandsPairTrimmedAndInAnyCase) {
    // White space stands after the band here, before it in the book, and once as a tab. The book's
    // last band ends in a no-break space, two bytes in UTF-8, which must be trimmed as well.
    CheckContext c =
        context_of({qso("2024-05-01T10:00:00Z", "N0CALL", "20m "), qso("2024-05-01T11:00:00Z", "K1ABC", "40M"),
                    qso("2024-05-01T12:00:00Z", "W1AW", "\t15m")});
    AccountBook book{"SP5AAA",
                     {qso("2024-05-01T10:00:00Z", "N0CALL", "20m"), qso("2024-05-01T11:00:00Z", "K1ABC", " 40m"),
                      qso("2024-05-01T12:00:00Z", "W1AW", "15M\xC2\xA0")},
                     {}};
    // The keys are built from the entries as QRZ wrote them, so the flags below are true only if
    // key and pairing treat the band alike.
    for (const QrzEntry& e : book.entries) book.confirmed.insert(qrz_contact_key(e));
    classify_qrz_logbook(c, book, kNoLookup);
    ASSERT_EQ(c.receipts.size(), 3u);
    EXPECT_EQ(c.receipts.at(id_of(1)), (PairReceipt{"fp:N0CALL", true}));
    EXPECT_EQ(c.receipts.at(id_of(2)), (PairReceipt{"fp:K1ABC", true}));
    EXPECT_EQ(c.receipts.at(id_of(3)), (PairReceipt{"fp:W1AW", true}));
    EXPECT_TRUE(c.qrz_only.empty());
    EXPECT_TRUE(c.spares.empty());
    EXPECT_TRUE(c.report.not_in_qrz.empty());
    // The counters are unsigned, so a sum of 0 means that each of them is 0.
    EXPECT_EQ(c.report.near_only + c.report.close_count + c.report.ambiguous, 0u);
}

// With the contact lacking a start, 19 gives 20 missing contacts, which is just within the limit,
// and 20 gives 21, which is over it.
TEST(QrzClassify, CallLookupsGiveTheClosestSameCallEntryUnboundedAndOnlyUpToTwenty) {
    // the contact without a start counts among the twenty but is not asked
    for (const std::size_t missing : {std::size_t{19}, std::size_t{20}}) {
        std::vector<model::Qso> live;
        for (std::size_t i = 0; i < missing; ++i)
            live.push_back(qso("2024-05-01T10:00:00Z", "K" + std::to_string(i) + "AA"));
        // Its start cannot be read, so there is no time to measure a distance from; it still adds
        // one to not_in_qrz.
        live.push_back(qso("bad time", "NOTIME"));
        CheckContext c = context_of(live);
        // the same call two days off in the fetched logbook gives no row of
        // its own
        AccountBook book{"SP5AAA", {qso("2024-05-03T10:00:00Z", "K0AA", "40m")}, {}};
        // Counts the calls to the lookup, to tell a contact that was not asked from one whose
        // lookup failed.
        std::size_t asked = 0;
        classify_qrz_logbook(c, book, [&](const model::Qso& h) -> std::optional<std::vector<QrzEntry>> {
            ++asked;
            if (h.call == "K1AA") return std::nullopt;  // a failed lookup leaves no row
            // The first entry is eight days later and the other two are two days earlier, so one
            // of those is closest. They tie, and the 80m one, listed first, is expected.
            return std::vector<QrzEntry>{qso("2024-05-09T10:00:00Z", h.call, "80m", "SSB", "SP5AAA/P"),
                                         qso("2024-04-29T10:00:00Z", h.call, "80m"),
                                         qso("2024-04-29T10:00:00Z", h.call, "10m")};
        });
        EXPECT_EQ(c.report.not_in_qrz.size(), missing + 1);
        // Past the limit no contact is looked up at all, rather than the first twenty.
        if (missing == 20) {
            EXPECT_EQ(asked, 0u);
            EXPECT_TRUE(c.report.missing_closest.empty());
            continue;
        }
        EXPECT_EQ(asked, 19u);
        // 19 contacts were asked and the lookup for K1AA failed, which leaves 18 rows. A failed
        // lookup does not end the check.
        ASSERT_EQ(c.report.missing_closest.size(), 18u);
        EXPECT_EQ(c.report.missing_closest[0].call, "K0AA");
        EXPECT_EQ(c.report.missing_closest[0].there_band, "80m");
        // Two whole days before the contact: -2880 minutes. There is no limit on the distance,
        // unlike for near rows.
        EXPECT_EQ(c.report.missing_closest[0].minutes, -2 * 1440);
    }
}

// 200 contacts belong to the first account and 101 to the second, each with an entry one minute
// later. Neither account reaches 300 alone, so the cap shows only if the list is shared.
TEST(QrzClassify, CapsHoldAcrossAccountsWhileCountersGoOn) {
    std::vector<model::Qso> live;
    AccountBook first{"SP5AAA", {}, {}}, second{"SP5BBB", {}, {}};
    for (int i = 0; i < 301; ++i) {
        const std::string station = i < 200 ? "SP5AAA" : "SP5BBB";
        const std::string call = "W" + std::to_string(i) + "X";
        live.push_back(qso("2024-05-01T10:00:00Z", call, "20m", "CW", station));
        (i < 200 ? first : second).entries.push_back(qso("2024-05-01T10:01:00Z", call, "20m", "CW", station));
    }
    CheckContext c = context_of(live);
    classify_qrz_logbook(c, first, kNoLookup);
    // The same context goes through both calls and gathers the results of both accounts in one
    // report.
    classify_qrz_logbook(c, second, kNoLookup);
    EXPECT_EQ(c.report.near_only, 301u);
    EXPECT_EQ(c.report.near.size(), 300u);
    // Contacts 0 to 299 fill the list in order; W300X raises the counter to 301 but gets no row.
    EXPECT_EQ(c.report.near.back().call, "W299X");
}

TEST(QrzClassify, TheReceiptsOfEveryAccountAreKeptTogetherInIdOrder) {
    std::vector<model::Qso> live;
    AccountBook first{"SP5AAA", {}, {}}, second{"SP5BBB", {}, {}};
    for (int i = 0; i < 6; ++i) {
        const std::string station = i % 2 ? "SP5BBB" : "SP5AAA";
        const std::string call = "W" + std::to_string(i) + "X";
        // The entry is a copy of the contact, so all six are exact pairs and each yields a
        // receipt.
        live.push_back(qso("2024-05-01T10:00:00Z", call, "20m", "CW", station));
        (i % 2 ? second : first).entries.push_back(live.back());
    }
    CheckContext c = context_of(live);
    // The second account goes first, so ids 2, 4 and 6 are added before 1, 3 and 5. Ascending ids
    // below therefore cannot come from the order of insertion.
    classify_qrz_logbook(c, second, kNoLookup);
    classify_qrz_logbook(c, first, kNoLookup);
    std::vector<std::pair<Uuid, std::string>> receipts;
    for (const auto& [id, pair] : c.receipts) receipts.emplace_back(id, pair.fingerprint);
    EXPECT_EQ(receipts, (std::vector<std::pair<Uuid, std::string>>{{id_of(1), "fp:W0X"},
                                                                   {id_of(2), "fp:W1X"},
                                                                   {id_of(3), "fp:W2X"},
                                                                   {id_of(4), "fp:W3X"},
                                                                   {id_of(5), "fp:W4X"},
                                                                   {id_of(6), "fp:W5X"}}));
    EXPECT_EQ(c.receipts.at(id_of(4)).fingerprint, "fp:W3X");
}

TEST(QrzClassify, AFingerprintThatFailsEndsTheCheck) {
    CheckContext c = context_of({qso("2024-05-01T10:00:00Z")});
    c.fingerprint = [](const model::Qso&) -> std::string { throw Error("no fingerprint"); };
    EXPECT_THROW(classify_qrz_logbook(c, AccountBook{"SP5AAA", {qso("2024-05-01T10:00:00Z")}, {}}, kNoLookup), Error);
}

TEST(QrzReviewRows, DiffersNamesWhatTheFindersIgnore) {
    struct Case {
        model::Qso here, there;
        std::vector<std::string> differs;
    };
    model::Qso usb = qso("2024-05-01T12:00:00Z", "N0CALL", "20m", "SSB");
    usb.submode = "USB";
    // A /P suffix, 30 seconds, the sideband and the band's spacing or case are no difference,
    // while a DL/ prefix is one. The last case fixes the order of the names: time, mode, band.
    const Case cases[] = {
        {qso("2024-05-01T12:00:00Z", "N0CALL/P"), qso("2024-05-01T12:00:30Z"), {}},
        {qso("2024-05-01T12:00:00Z"), qso("2024-05-01T12:00:00Z", "DL/N0CALL"), {"call"}},
        {qso("2024-05-01T12:00:00Z"), qso("2024-05-01T12:03:00Z"), {"time"}},
        {usb, qso("2024-05-01T12:00:00Z", "N0CALL", "20m", "LSB"), {}},
        {qso("2024-05-01T12:00:00Z", "N0CALL", "20m"), qso("2024-05-01T12:00:00Z", "N0CALL", " 20M"), {}},
        {qso("2024-05-01T12:00:00Z", "N0CALL", "20m", "CW"),
         qso("2024-05-01T12:09:00Z", "N0CALL", "40m", "FT8"),
         {"time", "mode", "band"}},
    };
    // The minutes passed are 0 even where the times differ, so "time" has to come from comparing
    // the two starts.
    for (const Case& c : cases)
        EXPECT_EQ(qrz_review_row(id_of(1), c.here, c.there, 0).differs, c.differs) << c.there.call << c.there.band;
    const ReviewRow row = qrz_review_row(id_of(1), usb, qso("2024-05-01T12:03:00Z", "N0CALL", "20m", "LSB"), 3);
    // The log's mode and submode are joined by a space for display, although USB and LSB under SSB
    // count as the same mode in differs.
    EXPECT_EQ(row.here_mode, "SSB USB");
    EXPECT_EQ(row.there_mode, "LSB");
    // An unset kind is left out of the text altogether, and minutes is the 3 passed in.
    EXPECT_EQ(json::to_compact(row),
              R"({"id":"00000000-0000-4000-8000-000000000001","call":"N0CALL","band":"20m",)"
              R"("here_utc":"2024-05-01T12:00:00Z","here_mode":"SSB USB","there_call":"N0CALL",)"
              R"("there_utc":"2024-05-01T12:03:00Z","there_mode":"LSB","there_band":"20m","minutes":3,)"
              R"("differs":["time"]})");
}

TEST(QrzReport, EveryKeyIsWrittenInOrderAndOnlyQrzOnlyModesTakeTheSubmode) {
    // A report with nothing in it still writes all its lists and counters, so a reader of the JSON
    // can rely on every key being there.
    EXPECT_EQ(json::to_compact(QrzCheckReport{}),
              R"({"books":[],"remote":0,"matched":0,"confirmed":0,"newly_confirmed":0,"not_in_qrz":[],)"
              R"("missing_closest":[],"close":[],"close_count":0,"same_day":[],"same_day_count":0,)"
              R"("not_in_log":[],"not_in_log_count":0,"ambiguous":0,"near_only":0,"near":[],)"
              R"("ambiguous_list":[],"unreadable":0,"unreadable_list":[],"other_station":0,"expected":0})");
    // A missing error is written as null, unlike the kind of a review row, which is omitted.
    EXPECT_EQ(json::to_compact(QrzContactOutcome{id_of(1), "W1X", "waiting", std::nullopt}),
              R"({"id":"00000000-0000-4000-8000-000000000001","call":"W1X","status":"waiting","error":null})");
    model::Qso ft4 = qso("2024-05-01T12:00:00Z", "N0CALL", "20m", "MFSK");
    ft4.submode = "FT4";
    // In a compare row the submode takes the place of the mode, MFSK with FT4 giving "FT4", where
    // a review row would join the two. Without a submode the mode is kept as written, small
    // letters included.
    EXPECT_EQ(qrz_compare_row(ft4).mode, "FT4");
    EXPECT_EQ(qrz_compare_row(qso("2024-05-01T12:00:00Z", "N0CALL", "20m", "ssb")).mode, "ssb");
}

}  // namespace
}  // namespace korvale::qrz
