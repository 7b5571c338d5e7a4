// Receipts kept per contact and their one-time adoption into QRZ
// confirmations; the spares a trash request picks from its groups.
#include <gtest/gtest.h>

#include "logbooks/support/open_logbook.hpp"
#include "logbooks/view_queries.hpp"
#include "qrz/fingerprint.hpp"
#include "qrz/receipts.hpp"
#include "qrz/trash.hpp"
#include "store/meta_keys.hpp"
#include "store/rows.hpp"

namespace korvale::qrz {
namespace {

// Stores receipts for contacts of an opened logbook, adopts them into confirmations and checks
// what was written. A receipt carries the fingerprint of the contact as it stood when the receipt
// was made, which is how adoption notices a later edit. A marker in the meta table says that
// adoption has been done. The remaining tests cover reading receipts from JSON and choosing which
// duplicates to trash.
class QrzReceipts : public logbooks::testing::OpenLogbook {
protected:
    Uuid contact(std::string call, std::string start = "2024-05-01T12:00:00Z") {
        model::Qso q = store::testing::sample_qso();
        q.call = std::move(call);
        q.start_utc = std::move(start);
        return create(q);
    }
    // Reads the contact back, so the fingerprint is taken from what the logbook holds and not from
    // what the test passed in.
    model::Qso current(const Uuid& id) { return *logbooks::load_qso_view(s(), id).variants.front().change.contact(); }
    Receipt receipt(const Uuid& id, bool confirmed, std::string checked_at) {
        return Receipt{qrz_receipt_fingerprint(current(id)), confirmed, std::move(checked_at)};
    }
    // The contact's QRZ received date, "-" without one.
    std::string received(const Uuid& id) {
        const model::QsoView view = logbooks::load_qso_with_confirmations(s(), id);
        const auto& fields = view.variants.front().change.contact()->fields;
        const auto it = fields.find("APP_KORVALE_QRZ_QSLRDATE");
        return it == fields.end() ? "-" : it->second;
    }
    std::size_t confirmation_rows() {
        // Counting rows also reveals a second record for one contact, which the merged fields
        // would not show.
        store::Statement st(s().connection, "SELECT count(*) FROM confirmations");
        st.step();
        return static_cast<std::size_t>(st.count(0));
    }
    // Presence alone counts, so a stored false also means adopted.
    bool adopted() { return store::load_meta<bool>(s().connection, store::meta_key::qrz_receipts_adopted).has_value(); }
};

TEST_F(QrzReceipts, AdoptionConfirmsUnchangedContactsByTheReceiptsDaysOnce) {
    const Uuid may_a = contact("K1AAA"), may_b = contact("K1BBB"), june = contact("K1CCC");
    const Uuid edited = contact("K1DDD"), open_receipt = contact("K1EEE"), gone = contact("K1FFF");
    // The first three are adopted. The others are held back by an edit, a receipt not confirmed, a
    // deletion and an id the logbook does not know, which is skipped without an error.
    ReceiptMap receipts{
        {may_a, receipt(may_a, true, "2024-05-01T10:00:00Z")},
        {may_b, receipt(may_b, true, "2024-05-01T23:59:59Z")},
        {june, receipt(june, true, "2024-06-02T08:00:00Z")},
        {edited, receipt(edited, true, "2024-05-01T10:00:00Z")},
        {open_receipt, receipt(open_receipt, false, "2024-05-01T10:00:00Z")},
        {gone, receipt(gone, true, "2024-05-01T10:00:00Z")},
        {new_uuid_v4(), Receipt{"unknown", true, "2024-05-01T10:00:00Z"}},
    };
    store_qrz_receipts(s().connection, receipts);
    // The edit comes after its receipt was made, so the stored fingerprint no longer fits the
    // contact.
    model::Qso changed = current(edited);
    changed.band = "40m";
    logbooks::write_qso_change(s(), edited, model::put_change(changed), heads(edited));
    logbooks::write_qso_change(s(), gone, model::delete_change(), heads(gone));

    adopt_qrz_receipts(s());
    EXPECT_TRUE(adopted());
    // The date comes from the receipt's checked_at and not from the day of adoption.
    EXPECT_EQ(received(may_a), "20240501");
    EXPECT_EQ(received(may_b), "20240501");
    EXPECT_EQ(received(june), "20240602");
    EXPECT_EQ(received(edited), "-");
    EXPECT_EQ(received(open_receipt), "-");
    const std::size_t written = confirmation_rows();
    EXPECT_EQ(written, 3u);

    // Done stays done; and were the marker lost, nothing is written twice.
    adopt_qrz_receipts(s());
    // Without the marker the next call goes through the receipts again, and the confirmations
    // already there keep it from adding rows.
    store::delete_meta(s().connection, store::meta_key::qrz_receipts_adopted);
    adopt_qrz_receipts(s());
    EXPECT_EQ(confirmation_rows(), written);
    EXPECT_EQ(load_qrz_receipts(s().connection), receipts);  // adoption never changes receipts
}

TEST_F(QrzReceipts, AMarkerOfAnyValueStopsAdoptionAndABrokenMapKeepsItPending) {
    const Uuid id = contact("K1AAA");
    store_qrz_receipts(s().connection, ReceiptMap{{id, receipt(id, true, "2024-05-01T10:00:00Z")}});
    store::put_meta(s().connection, store::meta_key::qrz_receipts_adopted, false);
    adopt_qrz_receipts(s());
    EXPECT_EQ(received(id), "-");

    // The marker has to go first, or adoption would stop before it reads the map.
    store::delete_meta(s().connection, store::meta_key::qrz_receipts_adopted);
    store::put_meta_json(s().connection, store::meta_key::qrz_logbook_receipts, R"({"x":1})");
    // The text is valid JSON, but its entry is no receipt. The marker stays unset after the
    // failure, so adoption remains pending.
    EXPECT_THROW(adopt_qrz_receipts(s()), Error);
    EXPECT_FALSE(adopted());
}

TEST_F(QrzReceipts, ReceiptDaysAndNewlyConfirmed) {
    EXPECT_EQ(qrz_receipt_day("2024-05-01T10:00:00Z"), "20240501");
    // A day needs ten bytes and this text has nine. In the next one the tenth byte is the first
    // half of a character, so it gives no day either.
    EXPECT_EQ(qrz_receipt_day("2024-05-0"), "");
    EXPECT_EQ(qrz_receipt_day("2024-05-0\xC3\xA9"), "");
    const Receipt open{"f", false, ""}, confirmed{"f", true, ""};
    EXPECT_TRUE(qrz_newly_confirmed(nullptr, "f", true));
    EXPECT_TRUE(qrz_newly_confirmed(&open, "f", true));
    // Another fingerprint means the contact has changed since, so its confirmation is new again.
    EXPECT_TRUE(qrz_newly_confirmed(&confirmed, "g", true));
    EXPECT_FALSE(qrz_newly_confirmed(&confirmed, "f", true));
    EXPECT_FALSE(qrz_newly_confirmed(nullptr, "f", false));
}

TEST(QrzReceiptJson, ReadingRules) {
    const Receipt expected{"ab", true, "2024-05-01T10:00:00Z"};
    // A receipt may be an object, where an unknown field is skipped, or an array of exactly three
    // elements. Columns count from 1: the repeated name is reported at 33, where it ends, before
    // its value is read.
    const struct {
        std::string text, outcome;  // "ok" or the error
    } cases[] = {
        {R"({"fingerprint":"ab","confirmed":true,"checked_at":"2024-05-01T10:00:00Z"})", "ok"},
        {R"({"fingerprint":"ab","later":[1,{}],"confirmed":true,"checked_at":"2024-05-01T10:00:00Z"})", "ok"},
        {R"(["ab",true,"2024-05-01T10:00:00Z"])", "ok"},
        {R"(["ab",true])", "invalid length 2, expected struct Receipt with 3 elements at line 1 column 11"},
        {R"({"fingerprint":"ab","confirmed":true})", "missing field `checked_at` at line 1 column 37"},
        {R"({"fingerprint":"ab","fingerprint":"ab"})", "duplicate field `fingerprint` at line 1 column 33"},
        {R"("ab")", "invalid type: string \"ab\", expected struct Receipt at line 1 column 4"},
    };
    for (const auto& c : cases) {
        // Stays "ok" unless reading throws, so a text wrongly accepted shows up against the
        // expected error.
        std::string got = "ok";
        try {
            EXPECT_EQ(json::from_text<Receipt>(c.text), expected) << c.text;
        } catch (const Error& e) {
            got = e.message();
        }
        EXPECT_EQ(got, c.outcome) << c.text;
    }
}

TEST_F(QrzReceipts, SparesKeepTheContactCreatedFirstOfGroupsThatShareOneKey) {
    const Uuid first = contact("K1AAA"), second = contact("K1AAA"), third = contact("K1AAA");
    const Uuid minute_a = contact("K2AAA", "2024-05-01T12:00:00Z"), minute_b = contact("K2AAA", "2024-05-01T12:01:00Z");
    const Uuid alone = contact("K3AAA"), trashed = contact("K3AAA");
    logbooks::write_qso_change(s(), trashed, model::delete_change(), heads(trashed));

    // In the first group second and third go, although third is listed first. The K2AAA contacts
    // differ by a minute and share no key, and a group with one live contact has nothing to spare.
    const auto moves =
        qrz_spare_contacts(s(), {{third, first, second}, {minute_a, minute_b}, {alone, trashed}, {alone}});
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0].id, second);
    EXPECT_EQ(moves[1].id, third);
    // Each move carries the heads its contact had when it was chosen.
    EXPECT_EQ(moves[1].expected_heads, heads(third));
    EXPECT_EQ(moves[0].change.kind(), model::ChangeKind::delete_);
    EXPECT_THROW(qrz_spare_contacts(s(), {{first, new_uuid_v4()}}), Error);
}

}  // namespace
}  // namespace korvale::qrz
