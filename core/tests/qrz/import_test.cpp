// The log a QRZ check and import look at, taken from views in any order (a
// session's contact cache): the same lists the store's own reads give.
#include "qrz/import.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "logbooks/support/open_logbook.hpp"
#include "logbooks/view_queries.hpp"
#include "qrz/marks.hpp"
#include "store/support/edited_views.hpp"

namespace korvale::qrz {
namespace {

class QrzLocalLogTest : public logbooks::testing::OpenLogbook {
protected:
    Uuid contact(std::string comment) {
        model::Qso q = store::testing::sample_qso();
        q.comment = std::move(comment);
        return create(q);
    }
    void trash(const Uuid& id) { logbooks::write_qso_change(s(), id, model::delete_change(), heads(id)); }
};

// Live contacts, one of them marked uploaded; in the trash one marked
// before it went there and one edited first; one in the trash and in
// conflict and one in the trash without content, which count for nothing.
TEST_F(QrzLocalLogTest, TheViewsInAnyOrderGiveWhatTheStoreGives) {
    std::vector<Uuid> live;
    for (int i = 0; i < 4; ++i) live.push_back(contact("live " + std::to_string(i)));
    const Uuid marked = contact("marked"), edited = contact("first"), conflicted = contact("conflicted");
    const Uuid erased = new_uuid_v4();
    ASSERT_EQ(qrz_mark_uploaded(s(), {live[1], marked}, "20240501"), 2u);
    model::Qso second = store::testing::sample_qso();
    second.comment = "second";
    logbooks::write_qso_change(s(), edited, model::put_change(second), heads(edited));
    for (const Uuid& id : {marked, edited, conflicted}) trash(id);
    store::testing::add_trash_of_no_content(s().connection, conflicted, erased);

    const std::vector<model::QsoView> stored = logbooks::current_qso_views(s());
    ASSERT_EQ(stored.size(), 8u);
    std::vector<Uuid> live_ids;
    std::vector<model::Qso> live_contacts;
    for (const model::QsoView& v : stored)
        if (const model::Qso* q = model::current_qso(v)) {
            live_ids.push_back(v.id);
            live_contacts.push_back(*q);
        }
    std::vector<model::Qso> trashed;
    for (const auto& [id, q] : logbooks::qsos_with_confirmations(s())) trashed.push_back(q);
    ASSERT_EQ(live_ids.size(), 4u);
    ASSERT_EQ(trashed.size(), 2u);

    // Reversed: not the id order the store reads them in.
    std::vector<model::SharedView> shared;
    for (auto v = stored.rbegin(); v != stored.rend(); ++v) shared.push_back(std::make_shared<model::QsoView>(*v));
    for (const QrzLocalLog& log : {qrz_local_log(s(), shared), qrz_local_log(s(), stored)}) {
        EXPECT_EQ(log.live_ids, live_ids);
        EXPECT_EQ(log.live, live_contacts);
        EXPECT_EQ(log.trashed, trashed);
    }
    const QrzLocalLog log = qrz_local_log(s(), shared);
    const auto at = std::find(log.live_ids.begin(), log.live_ids.end(), live[1]) - log.live_ids.begin();
    EXPECT_EQ(log.live[static_cast<std::size_t>(at)].fields.at("QRZCOM_QSO_UPLOAD_STATUS"), "Y");
    const auto marked_at =
        std::find_if(log.trashed.begin(), log.trashed.end(), [](const model::Qso& q) { return q.comment == "marked"; });
    ASSERT_NE(marked_at, log.trashed.end());
    EXPECT_EQ(marked_at->fields.at("QRZCOM_QSO_UPLOAD_STATUS"), "Y");
    EXPECT_TRUE(
        std::any_of(log.trashed.begin(), log.trashed.end(), [](const model::Qso& q) { return q.comment == "second"; }));
}

// QRZ-only entries the log holds already, live or in the trash, with the
// band written otherwise, are not new: importing them would add the
// contact a second time.
TEST_F(QrzLocalLogTest, NewContactsWeighBandsTrimmedAndInAnyCase) {
    model::Qso live = store::testing::sample_qso();
    live.band = "20m ";
    create(live);
    model::Qso trashed = store::testing::sample_qso(1);
    trashed.band = " 40M";
    trash(create(trashed));

    std::vector<model::Qso> candidates;
    const std::pair<int, const char*> asked[] = {{0, "20m"}, {1, "40m"}, {0, "20M\xC2\xA0"}, {1, "17m"}};
    for (const auto& [n, band] : asked) {
        candidates.push_back(store::testing::sample_qso(n));
        candidates.back().band = band;
    }
    std::vector<model::SharedView> views;
    for (const model::QsoView& v : logbooks::current_qso_views(s()))
        views.push_back(std::make_shared<model::QsoView>(v));
    const std::vector<model::Qso> fresh = qrz_new_contacts(s(), views, candidates);
    ASSERT_EQ(fresh.size(), 1u);
    EXPECT_EQ(fresh[0].band, "17m");
    // What the log holds keeps its spelling.
    EXPECT_EQ(qrz_local_log(s(), views).live.at(0).band, "20m ");
}

}  // namespace
}  // namespace korvale::qrz
