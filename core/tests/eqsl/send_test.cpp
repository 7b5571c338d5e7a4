// Sending waiting contacts to eQSL through a scripted service object, on a
// real logbook: batches, the one-by-one retry, and marks written only for
// what eQSL took, only at the end.
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "eqsl/send.hpp"
#include "support/eqsl_logbook.hpp"
#include "support/error_of.hpp"

namespace korvale::eqsl {
namespace {

using testing::Call;
using testing::records_in;
using testing::ScriptedEqsl;
using testing_support::error_of;

using Progress = std::tuple<std::string, std::size_t, std::size_t>;

// Fixture for the send tests. The progress list keeps growing over every send in a test, so a test
// that sends twice and checks the second run must clear it in between.
class EqslSend : public testing::EqslLogbook {
protected:
    // Runs one send with the scripted object in place of eQSL. The service holds a pointer to that
    // object, so the object has to outlive the call. Without ids the send takes whatever waits;
    // with ids it keeps to those contacts. The fixed day 2024-06-30 is what the marks later show
    // as 20240630.
    confirmations::EqslUploadResult send(ScriptedEqsl& eqsl, std::optional<std::vector<Uuid>> ids = std::nullopt) {
        const EqslService service = eqsl.service();
        return eqsl_send(s(), service, ids, "2024-06-30",
                         [this](std::string_view stage, std::size_t done, std::size_t total) {
                             // The stage arrives as a view, so it is copied into a string that is
                             // still valid after the callback returns.
                             progress.emplace_back(std::string(stage), done, total);
                         });
    }
    std::vector<Progress> progress;
};

// Counts minutes from 10:00 on one day, so a larger number is a later start: 61 gives 11:01 and
// 119 gives 11:59. It stays a valid time up to 839, which is 23:59.
std::string start(int minute) { return fmt::format("2024-05-01T{:02}:{:02}:00Z", 10 + minute / 60, minute % 60); }

// 120 contacts need three files of 50, 50 and 20. Each answer covers its whole file, so nothing is
// sent a second time and all contacts are marked.
TEST_F(EqslSend, BatchesOfFiftyInStartOrderThenOneMarking) {
    account("SP5ABC", "pw", "Home");
    std::vector<Uuid> ids;
    // The order of writing is the reverse of the start order, so a send that followed the order of
    // writing would put 11:59 first and fail the check on the first file.
    for (int i = 119; i >= 0; --i) ids.push_back(contact(start(i)));  // written newest first
    ScriptedEqsl eqsl;
    // Reports as many added as the file holds, for instance 50 out of 50. A smaller count would
    // set off the one-by-one retry and change the number of uploads.
    eqsl.upload = [](const Call& c) {
        return fmt::format("<BR>Result: {} out of {} records added", records_in(c.text), records_in(c.text));
    };

    const auto result = send(eqsl);
    EXPECT_EQ(result, (confirmations::EqslUploadResult{120, 0, {}, 0}));
    ASSERT_EQ(eqsl.uploads.size(), 3u);
    EXPECT_EQ(records_in(eqsl.uploads[0].text), 50u);
    EXPECT_EQ(records_in(eqsl.uploads[1].text), 50u);
    EXPECT_EQ(records_in(eqsl.uploads[2].text), 20u);
    // Minutes 0 and 1 were written last, yet both belong in the first file, with 10:00 ahead of
    // 10:01.
    EXPECT_TRUE(eqsl.uploads[0].text.find("<TIME_ON:6>100000") < eqsl.uploads[0].text.find("<TIME_ON:6>100100"));
    EXPECT_NE(eqsl.uploads[0].text.find("<APP_EQSL_QTH_NICKNAME:4>Home"), std::string::npos);
    EXPECT_EQ(eqsl.uploads[0].user, "SP5ABC");
    EXPECT_EQ(eqsl.uploads[0].password, "pw");
    // The size is asserted first because the next check reads four entries through iterators. Only
    // those four are compared, so later entries are left open.
    ASSERT_GE(progress.size(), 4u);
    EXPECT_EQ(std::vector<Progress>(progress.begin(), progress.begin() + 4),
              (std::vector<Progress>{{"sign", 0, 120}, {"sign", 50, 120}, {"sign", 100, 120}, {"sign", 120, 120}}));

    // The date handed to the send is stored without its dashes.
    for (const Uuid& id : ids) {
        EXPECT_EQ(field(id, "EQSL_QSL_SENT"), "Y");
        EXPECT_EQ(field(id, "EQSL_QSLSDATE"), "20240630");
    }
    EXPECT_EQ(eqsl_waiting(s()), (EqslWaiting{0, 0}));

    // Nothing left: no upload, 0 of 0, nothing written.
    const auto before = events();
    // Both lists still hold the first run, so without clearing them the checks below would see its
    // three uploads and its progress.
    eqsl.uploads.clear();
    progress.clear();
    EXPECT_EQ(send(eqsl), (confirmations::EqslUploadResult{}));
    EXPECT_TRUE(eqsl.uploads.empty());
    EXPECT_EQ(progress, (std::vector<Progress>{{"sign", 0, 0}}));
    // An equal number of events shows that an empty send does not even write an empty change to
    // the logbook.
    EXPECT_EQ(events(), before);
}

// Covers two accounts, one contact without an account, and a batch with one refusal in it. The
// accounts are added with SP9XYZ first, so the expected order of SP5ABC before SP9XYZ does not
// come from the order of adding.
TEST_F(EqslSend, EachAccountItsOwnSeriesAndARefusalIsFoundOneByOne) {
    account("SP9XYZ", "nine");
    account("SP5ABC", "five", "QTH");
    // No account exists for SP1OTHER, so this contact must not go up. It is counted under
    // other_station and stays unmarked.
    const Uuid other = contact(start(0), "DL1AAA", "SP1OTHER");
    const Uuid nine = contact(start(1), "DL1NIN", "SP9XYZ");
    const Uuid good = contact(start(2), "DL1GOO");
    const Uuid bad = contact(start(3), "DL1BAD");
    const Uuid dup = contact(start(4), "DL1DUP");
    ScriptedEqsl eqsl;
    // eQSL holds DL1DUP already, and what it took once comes back alone as
    // a duplicate.
    std::set<std::string> taken = {"DL1DUP"};
    // Builds the answer from the calls found in the file and remembers across uploads what was
    // taken. The batch of three gives DL1GOO added, DL1BAD refused with two lines and DL1DUP a
    // duplicate: "Result: 1 out of 3". Sent alone afterwards, DL1GOO is a duplicate as well,
    // because the batch already took it.
    eqsl.upload = [&taken](const Call& c) -> std::string {
        std::size_t added = 0;
        std::string lines;
        for (const char* call : {"DL1NIN", "DL1GOO", "DL1BAD", "DL1DUP"}) {
            if (c.text.find(call) == std::string::npos) continue;
            // The string_view makes this a comparison of text; two plain char pointers would be
            // compared by address.
            if (call == std::string_view("DL1BAD"))
                lines += "Bad record: DL1BAD no such band<BR>Bad record: two<BR>";
            else if (!taken.insert(call).second)
                lines += fmt::format("Warning: {} Bad record: Duplicate<BR>", call);
            else
                ++added;
        }
        return fmt::format("Result: {} out of {}<BR>", added, records_in(c.text)) + lines;
    };

    const auto result = send(eqsl);
    // SP5ABC first (3 together, then one by one), then SP9XYZ.
    ASSERT_EQ(eqsl.uploads.size(), 5u);
    EXPECT_EQ(records_in(eqsl.uploads[0].text), 3u);
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(records_in(eqsl.uploads[i].text), 1u);
    // Upload 3 is the last single one of SP5ABC and still carries that account's password. Upload
    // 4 starts the next account, so name and password must change together.
    EXPECT_EQ(eqsl.uploads[3].password, "five");
    EXPECT_EQ(eqsl.uploads[4].user, "SP9XYZ");
    EXPECT_EQ(eqsl.uploads[4].password, "nine");
    // SP9XYZ was added without a nickname, and then the field is left out rather than sent empty.
    EXPECT_EQ(eqsl.uploads[4].text.find("APP_EQSL_QTH_NICKNAME"), std::string::npos);
    // The batch's counts stand (eQSL took the good ones there); the single
    // uploads only find the refused contact, which gets its own first line.
    EXPECT_EQ(result.added, 1u + 1u);
    // Only DL1DUP from the batch counts. Adding the answers to the single uploads would give 3,
    // since DL1GOO and DL1DUP both come back as duplicates there.
    EXPECT_EQ(result.duplicates, 1u);
    // The refused contact is reported once although its answer holds two bad-record lines; the
    // second, "two", is dropped.
    EXPECT_EQ(result.rejected,
              (std::vector<confirmations::RejectedRow>{{bad, "DL1BAD", "Bad record: DL1BAD no such band"}}));
    EXPECT_EQ(result.other_station, 1u);

    EXPECT_EQ(field(good, "EQSL_QSL_SENT"), "Y");
    EXPECT_EQ(field(dup, "EQSL_QSL_SENT"), "Y");
    EXPECT_EQ(field(nine, "EQSL_QSL_SENT"), "Y");
    EXPECT_EQ(field(bad, "EQSL_QSL_SENT"), "-");
    EXPECT_EQ(field(other, "EQSL_QSL_SENT"), "-");
    // The first number is DL1BAD, which waits under an account and can be sent again. The second
    // is the SP1OTHER contact, which has no account to go through.
    EXPECT_EQ(eqsl_waiting(s()), (EqslWaiting{1, 1}));
}

// 60 contacts make two uploads, and the second one fails in a different way in each case. The 50
// contacts that eQSL accepted in the first must stay unmarked too, since marking comes after the
// last upload.
TEST_F(EqslSend, AFailurePartWayMarksNothing) {
    const std::string login =
        "eQSL did not accept the user name or password. Check them in Settings → Confirmations → eQSL.";
    // This runs before any account is added, so the send has to stop with advice on what to set
    // up.
    EXPECT_EQ(error_of([&] {
                  ScriptedEqsl eqsl;
                  send(eqsl);
              }),
              "Add an eQSL account first in Settings → Confirmations → eQSL.");
    account("SP5ABC", "pw");
    for (int i = 0; i < 60; ++i) contact(start(i));
    struct Case {
        std::function<std::string(const Call&)> second;  // the answer to the second upload
        std::string error;
    };
    // A thrown connection error must reach the caller with its text unchanged. The other three are
    // answers that arrive but cannot count as success: a refused login, another error line, and a
    // page without a result.
    const std::vector<Case> cases = {
        {[](const Call&) -> std::string { throw Error("Cannot connect to eQSL. Try again."); },
         "Cannot connect to eQSL. Try again."},
        {[](const Call&) { return std::string("<HTML>Error: No match on eQSL_User</HTML>"); }, login},
        {[](const Call&) { return std::string("Error: Server busy"); }, "eQSL: Error: Server busy"},
        {[](const Call&) { return std::string("<HTML>maintenance</HTML>"); },
         "eQSL answered with something korvale does not understand. Nothing was marked as sent."},
    };
    // Counted after the 60 contacts are written, so any later difference can only come from a
    // send.
    const auto before = events();
    for (const Case& c : cases) {
        ScriptedEqsl eqsl;
        // The scripted object records a call before it asks for the answer, so a size of 1 means
        // the first upload is being answered now.
        eqsl.upload = [&](const Call& call) {
            return eqsl.uploads.size() == 1 ? std::string("Result: 50") : c.second(call);
        };
        EXPECT_EQ(error_of([&] { send(eqsl); }), c.error);
        // A failure ends the send at once: the ten contacts of the second file are not retried one
        // by one.
        EXPECT_EQ(eqsl.uploads.size(), 2u);
        EXPECT_EQ(events(), before);
        // All 60 still wait, which also gives the next case the same starting point.
        EXPECT_EQ(eqsl_waiting(s()), (EqslWaiting{60, 0}));
    }
}

// An answer that accounts for fewer contacts than went up, refusing none,
// leaves unknown which ones eQSL took: they go again one by one, and each
// contact eQSL does not account for stays waiting, with eQSL's own words.
TEST_F(EqslSend, AnAnswerThatCountsShortMarksOnlyWhatItAccountsFor) {
    account("SP5ABC", "pw");
    // Counts the records in a file, less one when the given call is among them. For DL1BBB the
    // batch of three gives 2, and a file without that call keeps its full count.
    const auto without = [](const Call& c, const char* call) {
        return records_in(c.text) - (c.text.find(call) != std::string::npos ? 1 : 0);
    };
    struct Case {
        const char* name;
        std::function<std::string(const Call&)> answer;
        // An empty text means the contact is marked. Any other text is the exact reason expected
        // in the rejected list.
        std::vector<std::string> reasons;  // per contact in start order; empty: marked
        std::uint64_t added;
        std::size_t uploads = 4;  // the batch, then one by one
    };
    // Remembers what the "one left out" answer has taken, from the batch to the single uploads. It
    // is declared before the cases because their lambda refers to it.
    std::set<std::string> left_out_took;
    const std::vector<Case> cases = {
        {"none taken",
         [](const Call& c) { return fmt::format("Result: 0 out of {} records added", records_in(c.text)); },
         {"Result: 0 out of 1 records added", "Result: 0 out of 1 records added", "Result: 0 out of 1 records added"},
         0},
        {"none taken, with warnings",
         [](const Call& c) {
             // Each warning is added only for a call in the file. A single upload therefore gets
             // just its own warning, and that line replaces the result line as the reason.
             std::string reply = fmt::format("Result: 0 out of {} records added<BR>", records_in(c.text));
             for (const char* call : {"DL1AAA", "DL1BBB", "DL1CCC"})
                 if (c.text.find(call) != std::string::npos)
                     reply += fmt::format("Warning: Y=2024 {} 20m CW Date out of range for this account<BR>", call);
             return reply;
         },
         {"Warning: Y=2024 DL1AAA 20m CW Date out of range for this account",
          "Warning: Y=2024 DL1BBB 20m CW Date out of range for this account",
          "Warning: Y=2024 DL1CCC 20m CW Date out of range for this account"},
         0},
        {"one left out",
         [&](const Call& c) {
             // What the batch took comes back alone as a duplicate.
             std::size_t added = 0;
             std::string lines;
             for (const char* call : {"DL1AAA", "DL1CCC"}) {
                 if (c.text.find(call) == std::string::npos) continue;
                 // The insert succeeds the first time a call is seen. The batch answers 2 out of 3
                 // and says nothing of DL1BBB. One by one, DL1AAA and DL1CCC return as duplicates
                 // and are marked, while DL1BBB gets "0 out of 1" and keeps waiting.
                 if (left_out_took.insert(call).second)
                     ++added;
                 else
                     lines += fmt::format("<BR>Warning: {} Bad record: Duplicate", call);
             }
             return fmt::format("Result: {} out of {} records added", added, records_in(c.text)) + lines;
         },
         {"", "Result: 0 out of 1 records added", ""},
         2},
        {"one held already",
         [&](const Call& c) {
             // Two added and one duplicate account for all three contacts, so the batch settles
             // the matter and no single uploads follow.
             return fmt::format("Result: {} out of {} records added<BR>Warning: DL1BBB Bad record: Duplicate",
                                without(c, "DL1BBB"), records_in(c.text));
         },
         {"", "", ""},
         2,
         1},
    };
    // Runs on through all cases, so no two contacts share a start time although the calls repeat.
    int minute = 0;
    for (const Case& c : cases) {
        std::vector<Uuid> ids;
        for (const char* call : {"DL1AAA", "DL1BBB", "DL1CCC"}) ids.push_back(contact(start(minute++), call));
        ScriptedEqsl eqsl;
        eqsl.upload = c.answer;
        // Contacts refused in earlier cases are still waiting. Passing the ids keeps them out of
        // this send, where they would change the counts.
        const auto result = send(eqsl, ids);
        EXPECT_EQ(result.added, c.added) << c.name;
        std::vector<confirmations::RejectedRow> rejected;
        for (std::size_t i = 0; i < ids.size(); ++i) {
            // Picks one letter of "ABC" three times, so index 1 gives DL1BBB, the call created at
            // the same position above.
            const std::string call = fmt::format("DL1{}{}{}", "ABC"[i], "ABC"[i], "ABC"[i]);
            if (!c.reasons[i].empty()) rejected.push_back({ids[i], call, c.reasons[i]});
            EXPECT_EQ(field(ids[i], "EQSL_QSL_SENT"), c.reasons[i].empty() ? "Y" : "-") << c.name << " " << call;
        }
        EXPECT_EQ(result.rejected, rejected) << c.name;
        EXPECT_EQ(eqsl.uploads.size(), c.uploads) << c.name;
    }
}

// A stored password that is not UTF-8 is the decoder's error (never the
// password itself), before anything goes up.
TEST_F(EqslSend, UndecodablePasswordStopsBeforeAnyUpload) {
    // "pass" fills indexes 0 to 3, so the byte 0xFF, which cannot occur in UTF-8, sits at index 4,
    // as the expected message says.
    account("SP5ABC", "pass\xff");
    contact(start(0));
    ScriptedEqsl eqsl;
    EXPECT_EQ(error_of([&] { send(eqsl); }), "invalid utf-8 sequence of 1 bytes from index 4");
    EXPECT_TRUE(eqsl.uploads.empty());
    EXPECT_EQ(eqsl_waiting(s()), (EqslWaiting{1, 0}));
}

}  // namespace
}  // namespace korvale::eqsl
