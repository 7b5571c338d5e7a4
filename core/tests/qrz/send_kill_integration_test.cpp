// A back end killed in the middle of sending contacts to the QRZ logbook:
// no contact carries the upload mark that QRZ did not answer for, the next
// check pairs what QRZ did store and lists the rest as missing, and sending
// again completes the logbook without a duplicate. Runs in the Secret
// Service (the sending process reads the key from there).
#include <gtest/gtest.h>

#include "logbooks/store.hpp"
#include "logbooks/view_queries.hpp"
#include "logbooks/write.hpp"
#include "platform/secure_storage.hpp"
#include "qrz/accounts.hpp"
#include "qrz/check.hpp"
#include "qrz/send.hpp"
#include "store/support/logbook.hpp"
#include "store/support/temp_folder.hpp"
#include "support/eventually.hpp"
#include "support/fake_qrz.hpp"
#include "support/paths.hpp"
#include "support/peer_process.hpp"

namespace korvale::qrz {
namespace {

using namespace std::chrono_literals;
using testing_support::FakeQrz;
using testing_support::PeerProcess;
using testing_support::TestAuthority;

const std::string kSendKey = "Kill-7788-Send";
constexpr std::size_t kContacts = 12;

std::size_t inserts(const FakeQrz& qrz) {
    std::size_t n = 0;
    for (const auto& r : qrz.requests()) n += r.field("ACTION") == "INSERT";
    return n;
}

TEST(QrzSendKilled, OnlyWhatQrzAnsweredForIsMarkedAndTheNextCheckFindsTheRest) {
    store::testing::TempFolder dir;
    const auto folder = dir.path() / "book";
    const auto identities = platform::system_identity_store();
    store::Store s = logbooks::init_store(folder, "shack", true, identities);
    TestAuthority ca;
    FakeQrz fake(ca, kSendKey);
    const QrzLogbookService service = qrz_logbook_service(http::curl_client_trusting(ca.ca_file()), fake.origin());
    set_qrz(s, service, "N0CALL", SecretBytes::from_text(kSendKey));

    // A contact every ten days: each a window of its own, so each send is a
    // fetch, an insert and a fetch of the confirmed entries.
    std::vector<Uuid> ids;
    std::vector<std::string> args{folder.string(), fake.origin(), ca.ca_file()};
    for (std::size_t i = 0; i < kContacts; ++i) {
        model::Qso q = store::testing::sample_qso(static_cast<int>(i));
        q.station_callsign = "N0CALL";
        q.start_utc = format_date(civil_from_days(days_from_civil(2024, 1, 1) + 10 * static_cast<std::int64_t>(i))) +
                      "T10:00:00Z";
        ids.push_back(new_uuid_v4());
        logbooks::write_qso_change(s, ids.back(), model::put_change(q), {});
        args.push_back(ids.back().to_string());
    }

    fake.set_switches({.slow = 200ms});
    std::size_t stored = 0;
    {
        PeerProcess sender(testing_support::built_program(KORVALE_QRZ_SEND_PEER), args);
        ASSERT_EQ(sender.line(), "sending");
        ASSERT_TRUE(testing_support::eventually([&] { return inserts(fake) >= 3; }));
        sender.kill();
        EXPECT_TRUE(sender.end().killed);
        stored = fake.entries().size();
    }
    ASSERT_GE(stored, 3u);
    ASSERT_LT(stored, kContacts);
    fake.set_switches({});

    // The sender died before any answer it had could become a mark.
    for (const model::QsoView& v : logbooks::current_qso_views(s))
        EXPECT_FALSE(v.variants.front().change.contact()->fields.contains("QRZCOM_QSO_UPLOAD_STATUS"));

    auto [report, state] = qrz_compare(s, service);
    EXPECT_EQ(report.matched, stored);
    EXPECT_EQ(report.not_in_qrz.size(), kContacts - stored);
    std::size_t marked = 0;
    for (const model::QsoView& v : logbooks::current_qso_views(s))
        marked += v.variants.front().change.contact()->fields.contains("QRZCOM_QSO_UPLOAD_STATUS");
    EXPECT_EQ(marked, stored);

    const std::size_t before = inserts(fake);
    const auto rows = qrz_send_missing(s, service, report.not_in_qrz);
    for (const auto& row : rows) EXPECT_EQ(row.status, "waiting");
    EXPECT_EQ(inserts(fake) - before, kContacts - stored);
    EXPECT_EQ(fake.entries().size(), kContacts);
    EXPECT_TRUE(qrz_compare(s, service).first.not_in_qrz.empty());

    clear_qrz(s, "N0CALL");
}

}  // namespace
}  // namespace korvale::qrz
