// A store changed behind korvale's back: one letter of a contact's stored
// view, or of a signed event. The log shows the rest and names what is
// damaged, the rebuild derives the views again, and no backup vouches for
// records that do not verify.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>

#include "backup/check.hpp"
#include "backup/records.hpp"
#include "base/hash.hpp"
#include "composition/session_services.hpp"
#include "composition/support/session_fixture.hpp"
#include "crypto/identity.hpp"
#include "dispatch/snapshot.hpp"
#include "handlers/contacts/rows.hpp"
#include "handlers/logbooks/backup.hpp"
#include "logbooks/repair.hpp"
#include "store/authorize.hpp"
#include "support/error_of.hpp"

namespace korvale::handlers {
namespace {

namespace fs = std::filesystem;
using testing_support::error_of;

model::Qso contact(std::string call) {
    model::Qso q;
    q.station_callsign = "SP5ABC";
    q.operator_ = "SP5ABC";
    q.call = std::move(call);
    q.band = "20m";
    q.mode = "CW";
    q.start_utc = "2024-05-01T10:00:00Z";
    return q;
}

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class DamagedStore : public testing::SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        fs::create_directories(backups());
        backup::Settings settings;
        settings.folder = backups().string();
        backup::write_backup_settings(session().data_folder(), settings);
        kept_ = log(contact("DL1ABC"));
        damaged_ = log(contact("OK1XYZ"));
    }
    fs::path backups() const { return dir_.path() / "backups"; }
    // Rewrites one stored text with SQL's replace(), outside every check.
    void tamper(const char* table, const std::string& from, const std::string& to) {
        store::Store s = open();
        store::Statement st(s.connection, std::string("UPDATE ") + table + " SET json=replace(json, ?, ?)");
        st.bind(1, std::string_view(from));
        st.bind(2, std::string_view(to));
        st.step();
        ASSERT_GT(s.connection.changes(), 0);
    }
    RowsReply rows() {
        store::Store s = open();
        requests::Rows r;
        r.limit = 100;
        return handle_rows(session(), s, r);
    }
    // The calls of the rows, in byte order.
    std::vector<std::string> calls(const RowsReply& reply) {
        std::vector<std::string> out;
        for (const auto& v : reply.rows) out.push_back(v.variants.at(0).change.contact()->call);
        std::sort(out.begin(), out.end());
        return out;
    }
    backup::Record pass(std::int64_t seconds) {
        clock_.set(UtcTime{seconds, 0});
        back_up_logbooks(session().data_folder(), open_logbook_sessions(session()), BackupMode::forced, clock_);
        return backup::read_backup_settings(session().data_folder()).logbooks.begin()->second;
    }
    store::Context context() {
        auto s = open();
        return store::require_context(s);
    }

    Uuid kept_, damaged_;
    FixedClock clock_{UtcTime{}};
};

TEST_F(DamagedStore, ADamagedViewIsLeftOutNamedAndRebuiltFromTheEvents) {
    struct Case {
        const char* name;
        std::string into;
    };
    // A plain letter, and a control character that no JSON reader takes.
    const Case cases[] = {{"a letter", "OK1XYQ"}, {"a control character", std::string("OK1X\x01Z")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tamper("views", "OK1XYZ", c.into);
        session_ = std::make_shared<composition::HandledSession>(folder(),
                                                                 identities_.store);  // a fresh start reads every view

        const RowsReply damaged = rows();
        EXPECT_EQ(calls(damaged), std::vector<std::string>{"DL1ABC"});
        ASSERT_EQ(damaged.damaged.size(), 1u);
        EXPECT_EQ(damaged.damaged[0].id, damaged_.to_string());
        EXPECT_EQ(damaged.damaged[0].call, "OK1XYZ");  // named by its own signed event
        EXPECT_EQ(damaged.damaged[0].start_utc, "2024-05-01T10:00:00Z");
        EXPECT_TRUE(json::write_compact(json::to_value(damaged)).find("\"damaged\":[{") != std::string::npos);

        // Neither an edit nor a backup goes on from the damaged record.
        EXPECT_EQ(error_of([&] { write(damaged_, model::delete_change()); }),
                  "The stored record of contact " + damaged_.to_string() +
                      " is damaged. Rebuild the log from its signed events.");
        const auto refused = pass(1'700'000'000);
        EXPECT_EQ(refused.error,
                  "No backup was written: stored contact records of the logbook are damaged (1 of "
                  "them). Rebuild the log from the log screen first.");

        {
            store::Store s = open();
            logbooks::rebuild_log(s);
        }
        const RowsReply rebuilt = rows();
        EXPECT_EQ(calls(rebuilt), (std::vector<std::string>{"DL1ABC", "OK1XYZ"}));
        EXPECT_TRUE(rebuilt.damaged.empty());
        EXPECT_EQ(json::write_compact(json::to_value(rebuilt)).find("damaged"), std::string::npos);
        const auto written = pass(1'700'000'100);
        ASSERT_TRUE(written.file.has_value()) << written.error.value_or("");
        EXPECT_EQ(backup::check_backup_file(*written.file, context()).contacts, 2u);
    }
}

// Before the log is read the snapshot counts the views table, which holds
// the damaged row too; the read that finds it tells the page, once, and
// the snapshot asked again counts what the list shows.
TEST_F(DamagedStore, TheReadThatFindsDamageTellsThePage) {
    model::Qso late = contact("SP9NEW");
    late.start_utc = "2024-06-01T10:00:00Z";
    log(late);
    tamper("views", "OK1XYZ", "OK1XYQ");
    std::atomic<int> notices{0};
    const auto fresh = [&] {
        session_ = std::make_shared<composition::HandledSession>(folder(), identities_.store);
        session_->install_change_callback([&] { ++notices; });
        composition::tell_the_page_of_damaged_views(*session_);
        notices = 0;
    };
    const auto active = [&] { return dispatch::handle_snapshot(session()).counts.active; };
    const auto newest = [&] {
        store::Store s = open();
        requests::Rows r;
        r.descending = true;
        r.limit = 1;
        return handle_rows(session(), s, r);
    };

    for (const bool early : {false, true}) {
        SCOPED_TRACE(early ? "after the early page" : "read at once");
        fresh();
        EXPECT_EQ(active(), 3u);  // the table's count, before the log is read
        if (early) {
            const RowsReply first = newest();
            ASSERT_TRUE(first.pending);
            EXPECT_EQ(calls(first), std::vector<std::string>{"SP9NEW"});
        }
        const RowsReply listed = rows();
        EXPECT_EQ(listed.total, 2u);
        ASSERT_EQ(listed.damaged.size(), 1u);
        EXPECT_EQ(notices.load(), 1);
        EXPECT_EQ(active(), listed.total);
        EXPECT_EQ(rows().total, 2u);
        EXPECT_EQ(notices.load(), 1);  // told once
    }

    // A row damaged while the log is held is told as well.
    {
        store::Store s = open();
        store::Statement st(s.connection,
                            "UPDATE views SET json=replace(json, 'DL1ABC', 'DL1ABD'), changed=changed+1000");
        st.step();
    }
    const RowsReply held = rows();
    EXPECT_EQ(held.damaged.size(), 2u);
    EXPECT_EQ(notices.load(), 2);
    EXPECT_EQ(active(), held.total);

    // Reading a sound log tells nothing.
    {
        store::Store s = open();
        logbooks::rebuild_log(s);
    }
    fresh();
    EXPECT_EQ(active(), 3u);
    EXPECT_EQ(rows().total, 3u);
    EXPECT_EQ(notices.load(), 0);
}

TEST_F(DamagedStore, NoBackupVouchesForAnEventThatDoesNotVerify) {
    const auto good = pass(1'700'000'000);
    ASSERT_TRUE(good.file.has_value()) << good.error.value_or("");

    // One letter of a signed event: the views still read, but the events
    // no longer verify, so nothing can be written from them.
    tamper("events", "OK1XYZ", "OK1XYQ");
    const auto refused = pass(1'700'000'100);
    EXPECT_EQ(refused.file, good.file);
    ASSERT_TRUE(refused.error.has_value());
    EXPECT_TRUE(
        refused.error->starts_with("No backup was written: the logbook's events do not verify, so its store "
                                   "is damaged. Restore the logbook from an earlier backup.: "))
        << *refused.error;
    store::Store writer = open();
    EXPECT_EQ(error_of([&] { logbooks::rebuild_log(writer); }),
              "The logbook's signed events do not verify, so the log cannot be rebuilt from them. Restore it from a "
              "backup.");
    EXPECT_EQ(calls(rows()).size(), 2u);  // the failed rebuild changed nothing

    // A backup that carries such an event under a good signature, as an
    // earlier version wrote them: its manifest and bytes check, its events
    // do not.
    const std::string bytes = slurp(*good.file);
    const auto newline = bytes.find('\n');
    auto manifest = backup::parse_signed_manifest(as_bytes(std::string_view(bytes).substr(0, newline))).body;
    std::string bundle = bytes.substr(newline + 1);
    const auto at = bundle.find("OK1XYZ");
    ASSERT_NE(at, std::string::npos);
    bundle[at + 5] = 'Q';
    manifest.bundle_sha256 = sha256_hex(bundle);
    store::Store s = open();
    const auto identity = store::load_identity(s.connection);
    const auto secrets = crypto::load_identity_secrets(*identities_.store, identity.secret_id);
    const fs::path forged = fs::path(*good.file).parent_path() / "forged.korvale";
    std::ofstream(forged, std::ios::binary)
        << backup::write_signed_manifest(manifest, secrets.signing_secret.text()) << '\n'
        << bundle;
    EXPECT_NO_THROW(backup::verify_backup(forged, context()));
    const std::string error = error_of([&] { backup::check_backup_file(forged, context()); });
    EXPECT_TRUE(error.starts_with("The backup is signed, but the events in it do not verify")) << error;
    EXPECT_EQ(backup::check_backup_file(*good.file, context()).contacts, 2u);
}

}  // namespace
}  // namespace korvale::handlers
