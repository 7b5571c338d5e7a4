// The steps a logbook's store takes once, as the sessions the registry opens
// run them: confirmed QRZ receipts kept by earlier versions become QRZ
// confirmations when a session first opens the store, never on each request.
#include <gtest/gtest.h>

#include "composition/session_services.hpp"
#include "composition/support/session_fixture.hpp"
#include "logbooks/store.hpp"
#include "logbooks/view_queries.hpp"
#include "logbooks/write.hpp"
#include "qrz/fingerprint.hpp"
#include "qrz/receipts.hpp"
#include "store/meta_keys.hpp"
#include "store/rows.hpp"
#include "store/support/logbook.hpp"

namespace korvale::composition {
namespace {

class OpeningSteps : public handlers::testing::SessionTest {
protected:
    // The store as an earlier version left it: a contact with a confirmed
    // receipt, and no record that the receipts were adopted.
    Uuid store_from_before() {
        store::Store s = logbooks::open_store(folder(), identities_.store);
        const Uuid id = new_uuid_v4();
        logbooks::write_qso_change(s, id, model::put_change(store::testing::sample_qso()), {});
        receive(s, id, "2024-05-01T10:00:00Z");
        store::delete_meta(s.connection, store::meta_key::qrz_receipts_adopted);
        return id;
    }
    // A confirmed receipt of the contact as it stands, checked at `at`.
    static void receive(store::Store& s, const Uuid& id, std::string at) {
        const model::QsoView view = logbooks::load_qso_view(s, id);
        const model::Qso* q = model::current_qso(view);
        ASSERT_NE(q, nullptr);
        qrz::store_qrz_receipts(s.connection,
                                {{id, qrz::Receipt{qrz::qrz_receipt_fingerprint(*q), true, std::move(at)}}});
    }
    static std::string received(store::Store& s, const Uuid& id) {
        const model::QsoView view = logbooks::load_qso_with_confirmations(s, id);
        const auto& fields = view.variants.front().change.contact()->fields;
        const auto it = fields.find("APP_KORVALE_QRZ_QSLRDATE");
        return it == fields.end() ? "-" : it->second;
    }
    static bool adopted(store::Store& s) {
        return store::load_json_text_by_id(s.connection, store::Table::meta, store::meta_key::qrz_receipts_adopted)
            .has_value();
    }
};

TEST_F(OpeningSteps, AStoreFromBeforeIsMigratedOnOpeningAndOnlyOnce) {
    const Uuid id = store_from_before();
    {
        store::Store s = open();
        EXPECT_TRUE(adopted(s));
        EXPECT_EQ(received(s, id), "20240501");
    }
    // The same session opens the store again for each request: the steps are
    // behind it, so a store that lost its record is not adopted again.
    const Uuid later = store_from_before();
    {
        store::Store s = open();
        EXPECT_FALSE(adopted(s));
        EXPECT_EQ(received(s, later), "-");
    }
    // A session opened afresh finds the record missing and migrates.
    HandledSession fresh(folder(), identities_.store);
    store::Store s = session::open_joined_store(fresh);
    EXPECT_TRUE(adopted(s));
    EXPECT_EQ(received(s, later), "20240501");
}

TEST_F(OpeningSteps, AFailingStepNeverFailsTheOpeningAndIsTriedAgainAtTheNext) {
    const Uuid id = store_from_before();
    {
        store::Store s = logbooks::open_store(folder(), identities_.store);
        store::put_meta_json(s.connection, store::meta_key::qrz_logbook_receipts, R"({"x":1})");
    }
    {
        store::Store s = open();
        EXPECT_FALSE(adopted(s));
        receive(s, id, "2024-06-02T08:00:00Z");
    }
    store::Store s = open();
    EXPECT_TRUE(adopted(s));
    EXPECT_EQ(received(s, id), "20240602");
}

}  // namespace
}  // namespace korvale::composition
