// Upload marks, the waiting count and QRZ confirmations on a real logbook.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "logbooks/support/open_logbook.hpp"
#include "logbooks/view_queries.hpp"
#include "qrz/accounts.hpp"
#include "qrz/confirmations.hpp"
#include "qrz/marks.hpp"
#include "store/meta_keys.hpp"
#include "store/rows.hpp"
#include "support/error_of.hpp"

namespace korvale::qrz {
namespace {

using testing_support::error_of;

// Runs the marking, counting and confirming calls against an opened logbook and reads their
// results back from it. One account, for N0CALL, is stored before each test, and a test that needs
// none overwrites the map. Marks and confirmations are records of their own, so field reads the
// contact merged with them, and a written mark then shows under the same field name as an imported
// status.
class QrzMarks : public logbooks::testing::OpenLogbook {
protected:
    void SetUp() override {
        // Overriding SetUp replaces that of the base, so it is called by hand, and before the
        // account is written through the connection.
        OpenLogbook::SetUp();
        store::put_meta(s().connection, store::meta_key::qrz_logbook_accounts,
                        QrzAccountMap{{"N0CALL", Account{new_uuid_v4()}}});
    }
    Uuid contact(std::string station, std::optional<std::string> upload_status = std::nullopt) {
        model::Qso q = store::testing::sample_qso();
        q.station_callsign = std::move(station);
        if (upload_status) q.fields["QRZCOM_QSO_UPLOAD_STATUS"] = *upload_status;
        return create(q);
    }
    std::string field(const Uuid& id, const std::string& name) {
        const model::QsoView view = logbooks::load_qso_with_confirmations(s(), id);
        const auto& fields = view.variants.front().change.contact()->fields;
        const auto it = fields.find(name);
        // The dash tells a missing field from one that is present but empty.
        return it == fields.end() ? "-" : it->second;
    }
    // No set means the whole logbook, while a set narrows the count to its ids.
    std::uint64_t waiting(std::optional<model::UuidSet> ids = std::nullopt) { return qrz_waiting(s(), ids).waiting; }
};

TEST_F(QrzMarks, WaitingCountsLiveContactsOfAccountsWithoutTheMark) {
    const Uuid plain = contact("N0CALL");
    const Uuid other = contact("N0CALL");
    contact("N0CALL/P");                        // no account of that exact callsign
    contact("N0CALL", "Y");                     // imported as uploaded
    const Uuid yes = contact("N0CALL", "YES");  // anything but exactly Y waits
    const Uuid gone = contact("N0CALL");
    logbooks::write_qso_change(s(), gone, model::delete_change(), heads(gone));
    // These are plain, other and yes. The portable call has no account, one contact is already
    // marked Y, and the last is deleted.
    EXPECT_EQ(waiting(), 3u);
    EXPECT_EQ(waiting(model::UuidSet{plain, yes, gone}), 2u);
    // An unknown id counts as nothing here, whereas qrz_add_confirmation fails on one.
    EXPECT_EQ(waiting(model::UuidSet{new_uuid_v4()}), 0u);
    // Marked contacts stop waiting.
    EXPECT_EQ(qrz_mark_uploaded(s(), {plain, other}, "20240502"), 2u);
    EXPECT_EQ(waiting(), 1u);
    // Without accounts nothing waits.
    store::put_meta(s().connection, store::meta_key::qrz_logbook_accounts, QrzAccountMap{});
    EXPECT_EQ(waiting(), 0u);
}

TEST_F(QrzMarks, WhatWouldWaitWithoutAKeyIsCountedApart) {
    const Uuid plain = contact("N0CALL");
    const Uuid portable = contact("N0CALL/P");  // no key of that exact callsign
    contact("SP5ME");
    contact("SP5ME", "Y");  // imported as uploaded: waits for no key either
    // The first number has an account to go to, here plain. The second is not uploaded and has no
    // account under its exact callsign: the portable call and the unmarked SP5ME.
    EXPECT_EQ(qrz_waiting(s(), std::nullopt), (QrzWaiting{1, 2}));
    EXPECT_EQ(qrz_waiting(s(), model::UuidSet{plain, portable}), (QrzWaiting{1, 1}));
    // Without any key, everything not uploaded is what a key would send.
    store::put_meta(s().connection, store::meta_key::qrz_logbook_accounts, QrzAccountMap{});
    // With the account gone, plain moves from the first number to the second, 1 + 2 = 3.
    EXPECT_EQ(qrz_waiting(s(), std::nullopt), (QrzWaiting{0, 3}));
}

TEST_F(QrzMarks, MarksOnlyWhatIsNotMarkedYet) {
    const Uuid a = contact("N0CALL"), b = contact("N0CALL"), c = contact("N0CALL");
    EXPECT_EQ(qrz_mark_uploaded(s(), {a}, "20240501"), 1u);
    // The result counts new marks, so a is passed over and keeps its date of 20240501, while b and
    // c get the later one.
    EXPECT_EQ(qrz_mark_uploaded(s(), {a, b, c}, "20240502"), 2u);
    EXPECT_EQ(qrz_mark_uploaded(s(), {c, b, a}, "20240503"), 0u);
    EXPECT_EQ(qrz_mark_uploaded(s(), {}, "20240503"), 0u);
    EXPECT_EQ(field(a, "QRZCOM_QSO_UPLOAD_STATUS"), "Y");
    EXPECT_EQ(field(a, "QRZCOM_QSO_UPLOAD_DATE"), "20240501");
    EXPECT_EQ(field(b, "QRZCOM_QSO_UPLOAD_DATE"), "20240502");
    EXPECT_EQ(qrz_upload_mark("20240502"),
              (model::Confirmation{"qrz_sent",
                                   {{"QRZCOM_QSO_UPLOAD_DATE", "20240502"}, {"QRZCOM_QSO_UPLOAD_STATUS", "Y"}},
                                   {},
                                   std::nullopt}));
}

TEST_F(QrzMarks, TodayIsTheUtcDay) {
    // 2024-05-02T00:30:00Z, still 1 May west of Greenwich.
    EXPECT_EQ(qrz_today_date(FixedClock(UtcTime{1714609800, 0})), "20240502");
    // One second before midnight UTC, so still the day before.
    EXPECT_EQ(qrz_today_date(FixedClock(UtcTime{1714607999, 0})), "20240501");
}

TEST_F(QrzMarks, ConfirmationsAreWrittenOnceAndWithdrawn) {
    const Uuid a = contact("N0CALL"), b = contact("N0CALL");
    const auto labels = [&] { return logbooks::qrz_confirmation_labels(s()); };
    // The first list is confirmed and the second withdrawn, and the result counts the contacts
    // changed by either.
    EXPECT_EQ(qrz_add_confirmation(s(), {a, b}, {}, "20240501"), 2u);
    EXPECT_EQ(field(a, "APP_KORVALE_QRZ_QSL_RCVD"), "Y");
    EXPECT_EQ(field(a, "APP_KORVALE_QRZ_QSLRDATE"), "20240501");
    EXPECT_EQ(labels(), (model::ConfirmationLabels{{a, {"QRZ"}}, {b, {"QRZ"}}}));
    // Repeated: nothing new; withdrawing an unconfirmed one: nothing.
    EXPECT_EQ(qrz_add_confirmation(s(), {a}, {}, "20240509"), 0u);
    const Uuid c = contact("N0CALL");
    EXPECT_EQ(qrz_add_confirmation(s(), {}, {c}, "20240509"), 0u);
    // Withdrawn: the flag and the label go.
    EXPECT_EQ(qrz_add_confirmation(s(), {c}, {b}, "20240509"), 2u);
    EXPECT_EQ(field(b, "APP_KORVALE_QRZ_QSL_RCVD"), "-");
    EXPECT_EQ(labels(), (model::ConfirmationLabels{{a, {"QRZ"}}, {c, {"QRZ"}}}));
    // A withdrawal is a record of the same kind with no fields, so the received flag disappears
    // from the merged contact instead of turning to another value.
    EXPECT_EQ(qrz_withdrawal_record(), (model::Confirmation{"qrz_rcvd", {}, {}, std::nullopt}));
    // A trashed contact is neither confirmed nor labelled; an unknown one fails the call, writing nothing.
    const Uuid d = contact("N0CALL");
    logbooks::write_qso_change(s(), d, model::delete_change(), heads(d));
    EXPECT_EQ(qrz_add_confirmation(s(), {d}, {}, "20240509"), 0u);
    const Uuid e = contact("N0CALL");
    // The valid id comes first, so a call that wrote contact by contact and kept what it had
    // written would leave e confirmed.
    EXPECT_EQ(error_of([&] { qrz_add_confirmation(s(), {e, new_uuid_v4()}, {}, "20240509"); }), "QSO not found");
    EXPECT_EQ(field(e, "APP_KORVALE_QRZ_QSL_RCVD"), "-");
}

}  // namespace
}  // namespace korvale::qrz
