// The program list with its last reports, switching and removal.
#include "programs/program_list.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/text.hpp"
#include "logbooks/write.hpp"
#include "model/change.hpp"
#include "programs/install.hpp"
#include "programs/results.hpp"
#include "programs/signing.hpp"
#include "store/support/logbook.hpp"
#include "support/authoring.hpp"
#include "support/error_of.hpp"

namespace korvale::programs {
namespace {

using testing::program_template;
using testing_support::error_of;

// The store behind these helpers comes from the base fixture, so what one call writes is there for
// the next call in the same test. Tests therefore depend on the order of their steps.
class ProgramList : public testing::ProgramStoreTest {
protected:
    Program install(std::string_view station, std::string_view id = "dxcc-mixed", unsigned version = 3) {
        return install_program(store_, sign_program(store_, program_template("darered/2", id, version)), station);
    }
    // The contact gets a fresh id on each call, so a second call adds another contact instead of
    // changing the first. It goes in through the logbook writer because staleness is judged
    // against the log.
    void log_contact() {
        model::Qso q = store::testing::sample_qso();
        q.fields["DXCC"] = "230";
        logbooks::write_qso_change(store_, new_uuid_v4(), model::put_change(std::move(q)), {});
    }
    // An entry as the page reads it.
    json::Value entry(std::size_t i) { return json::to_value(programs_with_results(store_)).items().at(i); }
};

TEST_F(ProgramList, LastResultsAndStaleness) {
    EXPECT_EQ(programs_with_results(store_).size(), 0u);
    const Program p = install("SP5ABC");
    EXPECT_TRUE(entry(0).find("last_result")->is_null());
    EXPECT_FALSE(entry(0).find("stale")->as_bool());
    EXPECT_EQ(entry(0).find("digest")->as_string(), p.digest);

    // The report is made while the program is on and read after it is switched off. The last
    // result must survive the switch, and switching alone must not make it stale, since the log
    // has not changed.
    set_program_active(store_, p.digest, "SP5ABC", true);
    evaluate_program(store_, p, no_catalog);
    set_program_active(store_, p.digest, "SP5ABC", false);
    EXPECT_FALSE(entry(0).find("active")->as_bool());
    EXPECT_FALSE(entry(0).find("last_result")->is_null());
    EXPECT_FALSE(entry(0).find("stale")->as_bool());

    // the program's own members with its report and staleness among them
    const Program now = load_logbook_programs(store_).at(0);
    // The expected entry is built from the stored program plus two members, then compared as
    // written text, so a member lost or added on either side shows up.
    json::Value whole = json::to_value(now);
    whole.set("last_result", json::to_value(*stored_report(store_.connection, now)));
    whole.set("stale", false);
    EXPECT_EQ(json::write_compact(entry(0)), json::write_compact(whole));

    // A new contact changes the log after the report was made, which makes it stale. Evaluating
    // again brings the report level with the log.
    log_contact();
    EXPECT_TRUE(entry(0).find("stale")->as_bool());
    evaluate_program(store_, p, no_catalog);
    EXPECT_FALSE(entry(0).find("stale")->as_bool());
    // the report carried over to a higher version was made for the old one
    install("SP5ABC", "dxcc-mixed", 4);
    // Version 4 has not been evaluated here, so a result that is not null can only have come over
    // from version 3.
    EXPECT_FALSE(entry(0).find("last_result")->is_null());
    EXPECT_TRUE(entry(0).find("stale")->as_bool());
}

// The kept report is written unsynced on a connection of its own: the
// caller's (pooled) connection keeps synced commits, and a report kept
// inside the caller's transaction goes with it.
TEST_F(ProgramList, AKeptReportLeavesTheCallersConnectionSynced) {
    const Program p = install("SP5ABC");
    const auto synchronous = [&] {
        store::Statement level(store_.connection, "PRAGMA synchronous");
        // SQLite reports this level as a small number from 0 up, so -1 can't be mistaken for a
        // real setting when no row comes back.
        return level.step() ? level.integer(0) : -1;
    };
    const std::int64_t before = synchronous();
    evaluate_program(store_, p, no_catalog);
    EXPECT_EQ(synchronous(), before);
    // A second connection sees committed data only. Finding the report through it shows that the
    // report was really committed.
    store::Connection other = store::open_connection(store_.connection.file(), store::Connection::Mode::read_only);
    EXPECT_TRUE(stored_report(other, p).has_value());

    const Program q = install("SP5XYZ");
    {
        // An immediate transaction takes SQLite's write lock at once, so the report has to be
        // written on this same connection. The inner block matters: the transaction ends there
        // without a commit, and the report visible inside must be gone afterwards.
        store::Transaction t(store_.connection, store::Transaction::Kind::immediate);
        evaluate_program(store_, q, no_catalog);
        EXPECT_TRUE(stored_report(store_.connection, q).has_value());
    }  // rolled back
    EXPECT_FALSE(stored_report(store_.connection, q).has_value());
    EXPECT_EQ(synchronous(), before);
}

TEST_F(ProgramList, RemovalTakesOneStationAndItsReports) {
    // Both programs come from the same template and version and differ in station, so removal has
    // to match the station as well as the digest.
    const Program a = install("SP5ABC"), b = install("SP5XYZ");
    evaluate_program(store_, a, no_catalog);
    evaluate_program(store_, b, no_catalog);
    // Counted before the removal, so the later check shows that taking a program off one station
    // leaves the stored packs in place.
    const std::int64_t packs = rows("packs");
    remove_program(store_, a.digest, "SP5ABC");
    const std::vector<Program> left = load_logbook_programs(store_);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].station_callsign, "SP5XYZ");
    EXPECT_FALSE(meta(award_result_key(a.digest, "SP5ABC")));
    EXPECT_TRUE(meta(award_result_key(b.digest, "SP5XYZ")));
    EXPECT_EQ(rows("packs"), packs);

    set_message_language(1);
    EXPECT_EQ(error_of([&] { remove_program(store_, a.digest, "SP5ABC"); }), "program nie jest dodany do tego logu");
    // This program is still installed for SP5XYZ, so the capitals in the digest are the reason for
    // the refusal: digests are matched exactly as written.
    EXPECT_EQ(error_of([&] { remove_program(store_, korvale::text::ascii_upper(b.digest), "SP5XYZ"); }),
              "program nie jest dodany do tego logu");
    // installed again it starts switched off
    EXPECT_FALSE(install("SP5ABC").active);
}

TEST_F(ProgramList, Switching) {
    // The empty station is a key like any other, and the same empty text has to be passed again to
    // find the program.
    const Program p = install("");
    EXPECT_TRUE(set_program_active(store_, p.digest, "", true).active);
    // Switching on twice is no error and leaves the program on.
    EXPECT_TRUE(set_program_active(store_, p.digest, "", true).active);
    EXPECT_TRUE(load_logbook_programs(store_)[0].active);
    EXPECT_FALSE(set_program_active(store_, p.digest, "", false).active);
    EXPECT_FALSE(load_logbook_programs(store_)[0].active);
    for (const bool english : {true, false}) {
        set_message_language(english);
        EXPECT_EQ(error_of([&] { set_program_active(store_, korvale::text::ascii_upper(p.digest), "", true); }),
                  "Program nie jest dodany do tego dziennika");
    }
}

TEST_F(ProgramList, DeviceOnlyPrograms) {
    const Program signed_one = install("SP5ABC");
    // The copy keeps the station of the signed program but gets its own id and digest, so the list
    // shows it as a second program and does not merge the two.
    Program legacy = signed_one;
    legacy.signed_.reset();
    legacy.rules.id = "local-only";
    legacy.digest = std::string(64, 'b');
    legacy.active = true;
    // Written straight into the store's metadata, because the install helper signs what it
    // installs and this program must have no signature.
    store::put_meta(store_.connection, kLocalProgramsKey, std::vector<Program>{legacy});
    ASSERT_EQ(load_logbook_programs(store_).size(), 2u);

    set_message_language(1);
    EXPECT_EQ(error_of([&] { set_program_active(store_, legacy.digest, "SP5ABC", true); }),
              "This program has no author signature. Import the signed definition.");
    // switching off holds on the next list
    EXPECT_FALSE(set_program_active(store_, legacy.digest, "SP5ABC", false).active);
    for (const Program& p : load_logbook_programs(store_)) EXPECT_FALSE(p.digest == legacy.digest && p.active);

    // An empty object lacks the members of a report. It is put there before the removal, so that
    // the last check can tell whether the removal touched it.
    store::put_meta_json(store_.connection, award_result_key(legacy.digest, "SP5ABC"), "{}");
    remove_program(store_, legacy.digest, "SP5ABC");
    // Removing the last such program leaves an empty list under the key, not a missing key.
    EXPECT_EQ(meta(kLocalProgramsKey), "[]");
    ASSERT_EQ(load_logbook_programs(store_).size(), 1u);
    // a report that does not read is left alone
    EXPECT_TRUE(meta(award_result_key(legacy.digest, "SP5ABC")));
}

}  // namespace
}  // namespace korvale::programs
