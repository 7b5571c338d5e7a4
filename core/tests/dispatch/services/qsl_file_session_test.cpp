// A received QSL file's preview and accept through their handlers: both pair
// the file's claims with the session's record of the log, not every view
// read again, so a record that lacks the contact offers no candidate and
// accepts no pair; the accept brings the record up to date first, so an
// edit since the preview is caught.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "claim/support/operators.hpp"
#include "contact_cache/contact_cache.hpp"
#include "dispatch/support.hpp"
#include "handlers/services/qsl_files.hpp"
#include "model/change.hpp"
#include "qsl_file/export.hpp"
#include "support/error_of.hpp"

namespace korvale::dispatch {
namespace {

using testing_support::error_of;
using testing_support::claims::contact;
using testing_support::claims::Operator;

constexpr const char* kStart = "2024-05-01T10:00:00Z";

class QslFileSession : public testing::SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        mine = log(contact("Q1AA", "Q2BB", kStart, "40m", "CW", 7030000));
        const Uuid theirs = bravo.log(contact("Q2BB", "Q1AA", kStart, "40m", "CW", 7030000));
        text = qsl_file::build_qsl_file(bravo.store(), std::vector<Uuid>{theirs});
    }
    // The preview's candidates of the file's one claim.
    std::vector<model::QsoView> candidates() {
        const claim::QslPreview preview = handlers::handle_preview_qsl(session(), {text});
        EXPECT_EQ(preview.entries.size(), 1u);
        return preview.entries.empty() ? std::vector<model::QsoView>{} : preview.entries[0].candidates;
    }
    requests::AcceptQsl accept(const model::QsoView& seen) {
        const std::string digest = handlers::handle_preview_qsl(session(), {text}).entries.at(0).digest;
        return {text, {{digest, seen.id, {seen.variants.at(0).head.text()}}}, true};
    }

    Operator bravo{"bravo shack"};
    Uuid mine;
    std::string text;
};

TEST_F(QslFileSession, TheFileIsPairedWithTheSessionsContacts) {
    const std::vector<model::QsoView> seen = candidates();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].id, mine);
    const requests::AcceptQsl chosen = accept(seen[0]);

    const auto whole = publish_record_without_contacts();
    EXPECT_TRUE(candidates().empty());
    EXPECT_EQ(error_of([&] { handlers::handle_accept_qsl(session(), chosen); }),
              "The QSO data does not match the claim.");

    session().slot<contact_cache::ContactCacheSlot>().publish(whole);
    // Edited since the preview, still a match: the heads the operator saw
    // are stale.
    write(mine, model::put_change(contact("Q1AA", "Q2BB", kStart, "40m", "CW", 7030001)));
    EXPECT_EQ(error_of([&] { handlers::handle_accept_qsl(session(), chosen); }),
              "The QSO has changed. Load the file again.");
    const std::vector<model::QsoView> edited = candidates();
    ASSERT_EQ(edited.size(), 1u);
    EXPECT_EQ(handlers::handle_accept_qsl(session(), accept(edited[0])), std::vector<Uuid>{mine});
}

}  // namespace
}  // namespace korvale::dispatch
