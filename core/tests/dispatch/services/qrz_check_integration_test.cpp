// The QRZ comparison through the request entry, the production service
// pointed at the fake QRZ logbook: a 5,000-contact log checked against a
// logbook that lacks, adds, alters and doubles entries; the chosen contacts
// sent, QRZ-only and spare entries imported, local spares trashed, and a
// second check that finds nothing left of what was acted on. Then the
// answers and errors of the arms one by one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "dispatch/dispatch.hpp"
#include "dispatch/support.hpp"
#include "logbooks/batches.hpp"
#include "logbooks/view_queries.hpp"
#include "projection/views.hpp"
#include "store/rows.hpp"
#include "store/settings.hpp"
#include "store/support/errors.hpp"
#include "store/support/logbook.hpp"
#include "support/fake_qrz.hpp"
#include "support/scoped_env.hpp"

namespace korvale::dispatch {
namespace {

using store::testing::error_of;
using testing::kQrzKey;
using testing_support::FakeQrz;
using testing_support::ScopedEnv;
using testing_support::TestAuthority;

// Compares a generated log with a fake QRZ logbook built from the same contacts, so that each
// expected count follows from which index ranges were left out, shifted or doubled. `generated`
// makes contact i from its number alone and `entry_of` turns a contact into QRZ's entry of it. The
// compare request stores its answer as a review; the import and trash requests then work from that
// review and shorten it, so the order of the requests matters. The later tests cover the refusals
// and a log that changes while QRZ is being asked.
constexpr std::size_t kLog = 5000;

// Contact i of the generated log: its own call, forty a day, half an hour
// apart, from the first of January.
model::Qso generated(std::size_t i, std::string station = "N0CALL") {
    // The number alone settles the contact, so calling this again with the same i gives the same
    // key. Contact 5009 is W5009X on day 125, 2024-05-05, at minute 9 * 30 = 270, which is 04:30.
    model::Qso q = store::testing::sample_qso();
    q.station_callsign = std::move(station);
    q.operator_ = q.station_callsign;
    q.call = "W" + std::to_string(i) + "X";
    const Date day = civil_from_days(days_from_civil(2024, 1, 1) + static_cast<std::int64_t>(i / 40));
    // The last contact of a day starts at 39 * 30 = 1170 minutes, 19:30, so the shifts of up to 40
    // minutes used below never carry an entry into the next day.
    const std::size_t minute = (i % 40) * 30;
    q.start_utc = fmt::format("{}T{:02}:{:02}:00Z", format_date(day), minute / 60, minute % 60);
    q.band = "20m";
    q.mode = "CW";
    return q;
}

// The entry QRZ holds of a contact, minutes off its start.
std::map<std::string, std::string> entry_of(const model::Qso& q, int minutes = 0) {
    const DateTime at = *parse_rfc3339(q.start_utc);
    // The shift is made on the seconds count and not on the text, so hours and dates carry
    // correctly: contact 30 starts at 15:00, and with -3 its entry reads 14:57.
    const UtcTime moved{at.utc.seconds + minutes * 60, 0};
    const std::string text = format_rfc3339_seconds_z(moved);
    return {{"CALL", q.call},
            {"QSO_DATE", text.substr(0, 4) + text.substr(5, 2) + text.substr(8, 2)},
            {"TIME_ON", text.substr(11, 2) + text.substr(14, 2) + "00"},
            {"BAND", q.band},
            {"MODE", q.mode},
            {"STATION_CALLSIGN", q.station_callsign}};
}

std::vector<Uuid> ids_of(const json::Value& array) {
    std::vector<Uuid> out;
    for (const json::Value& v : array.items()) out.push_back(*parse_uuid(v.as_string()));
    return out;
}

// The session of these tests with the QRZ service address and the certificate file pointed at the
// fake. No account is connected at the start, since some errors can only be seen without one; a
// test calls `connect` when it needs the key.
class QrzCheckArms : public testing::SessionTest {
protected:
    json::Value run(requests::Request request) { return run_request(session(), std::move(request)); }
    // Gives a key to N0CALL only. Contacts of SP9ZZZ stay without one, which the tests use for the
    // other-station count and for the row with an error.
    void connect() { run(requests::SetQrz{"N0CALL", SecretBytes::from_text(kQrzKey)}); }
    // Writes the contacts as one batch. The callers index the returned ids by position, so ids[i]
    // has to be the id of contacts[i].
    std::vector<Uuid> import(std::vector<model::Qso> contacts) {
        store::Store s = open();
        return logbooks::import_qsos_batch(s, std::move(contacts), {});
    }
    std::uint64_t u64(const json::Value& v, std::string_view key) { return v.find(key)->as_u64(); }
    // Reads the review from the store at every call, so it shows what the last import or trash
    // left of it. A check must have run before, as the lookups are dereferenced without a test.
    json::Value stored_review() {
        store::Store s = open();
        return *store::load_meta<json::Value>(s.connection, "review:qrz")->find("answer");
    }
    // Gives the upload field of the contact's first variant, or "-" when the field is absent, so
    // that an unmarked contact differs from one marked with any value.
    std::string upload_mark(const Uuid& id) {
        store::Store s = open();
        const auto view = logbooks::load_qso_with_confirmations(s, id);
        const auto& fields = view.variants.front().change.contact()->fields;
        const auto it = fields.find("QRZCOM_QSO_UPLOAD_STATUS");
        return it == fields.end() ? "-" : it->second;
    }

    // The order of these members matters: the fake needs the authority, and the environment
    // entries need the fake's origin. They are destroyed in reverse, the environment entries
    // before the server they name.
    TestAuthority ca_;
    FakeQrz qrz_{ca_, kQrzKey};
    ScopedEnv service_{"KORVALE_SERVICE_QRZ_LOGBOOK", qrz_.origin()};
    ScopedEnv ca_file_{"KORVALE_CA_FILE", ca_.ca_file()};
};

// The index decides each contact's case: 0-29 are missing from QRZ, 30-34 three minutes off, 35-39
// forty minutes off, 40-43 doubled in QRZ, 44-46 doubled in the log, 47-49 have a spare entry
// beside an exact one, 50-51 belong to another station, 52 is in the trash, and the rest pair
// exactly.
TEST_F(QrzCheckArms, ALogAndALogbookThatDifferAreBroughtInStep) {
    std::vector<model::Qso> contacts;
    for (std::size_t i = 0; i < kLog; ++i) contacts.push_back(generated(i, i >= 50 && i < 52 ? "SP9ZZZ" : "N0CALL"));
    // The twins go to the end, at positions 5000 to 5002, so contacts[i] and ids[i] still mean
    // contact i below. The QRZ loop stops at kLog and gives each twin pair a single entry.
    for (std::size_t i = 44; i < 47; ++i) contacts.push_back(generated(i));  // local twins
    const std::vector<Uuid> ids = import(contacts);
    write(ids[52], model::delete_change());  // QRZ holds it, the log has it in the trash

    for (std::size_t i = 30; i < kLog; ++i) {
        if (i >= 50 && i < 52) continue;
        const model::Qso& q = contacts[i];
        if (i < 35) {
            qrz_.add(entry_of(q, -3));
        } else if (i < 40) {
            qrz_.add(entry_of(q, 40));
        } else {
            // Every tenth entry is added as confirmed. Among the contacts that pair, these are 60,
            // 70 and so on to 4990, 494 in all, hence the check for more than 400 below.
            qrz_.add(entry_of(q), i % 10 == 0);
            if (i < 44) qrz_.add(entry_of(q));                // doubled in QRZ
            if (i >= 47 && i < 50) qrz_.add(entry_of(q, 2));  // a spare beside an exact pair
        }
    }
    for (int j = 0; j < 10; ++j) qrz_.add(entry_of(generated(kLog + static_cast<std::size_t>(j)), 0));  // only in QRZ
    // That makes 4968 entries for contacts 30 to 4999 without the two of the other station, plus 4
    // doubles, 3 spares and 10 that only QRZ has: 4985.
    const std::size_t held = qrz_.entries().size();
    connect();

    const json::Value first = run(requests::QrzCompare{});
    EXPECT_EQ(json::write_compact(*first.find("books")), R"(["N0CALL"])");
    EXPECT_EQ(u64(first, "remote"), held);
    EXPECT_EQ(u64(first, "expected"), held);
    const std::vector<Uuid> missing = ids_of(*first.find("not_in_qrz"));
    // Compared as sets, since the order of the answer is not what is tested here.
    EXPECT_EQ(std::set<Uuid>(missing.begin(), missing.end()), std::set<Uuid>(ids.begin(), ids.begin() + 30));
    EXPECT_EQ(first.find("missing_closest")->size(), 0u);  // thirty: no call lookups
    EXPECT_EQ(u64(first, "near_only"), 5u);
    ASSERT_EQ(first.find("near")->size(), 5u);
    // The sign is QRZ's time less the log's: an entry three minutes early gives -3, and one forty
    // minutes late gives 40.
    EXPECT_EQ(first.find("near")->items()[0].find("minutes")->as_i64(), -3);
    EXPECT_EQ(u64(first, "same_day_count"), 5u);
    EXPECT_EQ(first.find("same_day")->items()[0].find("minutes")->as_i64(), 40);
    // The count is of contacts and the list is of groups: four contacts doubled in QRZ and three
    // pairs of twins make 4 + 6 = 10 contacts in 4 + 3 = 7 groups.
    EXPECT_EQ(u64(first, "ambiguous"), 4u + 6u);
    EXPECT_EQ(first.find("ambiguous_list")->size(), 7u);
    EXPECT_EQ(u64(first, "close_count"), 3u);
    EXPECT_EQ(first.find("close")->items()[0].find("kind")->as_string(), "near");
    // The entry of trashed contact 52 is not among these: the trash accounts for it, so an import
    // does not bring back what the user deleted.
    EXPECT_EQ(u64(first, "not_in_log_count"), 10u);
    EXPECT_EQ(first.find("not_in_log")->items()[0].find("call")->as_string(), "W5009X");  // newest first
    EXPECT_EQ(u64(first, "other_station"), 2u);
    const std::uint64_t matched = kLog - 52 - 1 + 3;  // the trashed one is no pair; the spares' contacts are
    EXPECT_EQ(u64(first, "matched"), matched);
    // Nothing was confirmed before the first check, so every confirmation counts as new; the
    // second check below finds none that are.
    EXPECT_EQ(u64(first, "confirmed"), u64(first, "newly_confirmed"));
    EXPECT_GT(u64(first, "confirmed"), 400u);
    EXPECT_EQ(stored_review(), first);
    EXPECT_EQ(upload_mark(ids[100]), "Y");
    EXPECT_EQ(upload_mark(ids[31]), "Y");  // near: QRZ holds it
    EXPECT_EQ(upload_mark(ids[0]), "-");
    EXPECT_EQ(upload_mark(ids[36]), "-");  // same day only

    const json::Value sent = run(requests::QrzSendMissing{missing});
    ASSERT_EQ(sent.size(), 30u);
    for (const json::Value& row : sent.items())
        EXPECT_EQ(row.find("status")->as_string(), "waiting") << json::write_compact(row);
    EXPECT_EQ(qrz_.entries().size(), held + 30);
    EXPECT_EQ(upload_mark(ids[0]), "Y");

    // Without kinds only the entries under `not_in_log` are imported; the three spares under
    // `close` wait until their kind is named.
    EXPECT_EQ(json::write_compact(run(requests::QrzImportMissing{})), R"({"added":10})");
    EXPECT_EQ(json::write_compact(*stored_review().find("not_in_log")), "[]");
    EXPECT_EQ(u64(stored_review(), "not_in_log_count"), 0u);
    // All three spares are of the kind "near", so these two kinds add nothing and leave the list
    // of spares as it was.
    EXPECT_EQ(json::write_compact(run(requests::QrzImportMissing{std::nullopt, {"bare", "same_day"}})),
              R"({"added":0})");
    EXPECT_EQ(stored_review().find("close")->size(), 3u);
    EXPECT_EQ(json::write_compact(run(requests::QrzImportMissing{std::nullopt, {"near"}})), R"({"added":3})");
    EXPECT_EQ(stored_review().find("close")->size(), 0u);
    EXPECT_EQ(json::write_compact(run(requests::QrzImportMissing{})), R"({"added":0})");

    std::vector<std::vector<Uuid>> groups;
    // Keeps the groups with one entry in QRZ and several contacts in the log, the twins. The four
    // groups doubled in QRZ have a single contact here, and trashing it would lose the contact
    // itself.
    for (const json::Value& g : first.find("ambiguous_list")->items())
        if (g.find("there")->as_u64() == 1 && g.find("here")->as_u64() > 1) groups.push_back(ids_of(*g.find("ids")));
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(json::write_compact(run(requests::QrzTrashSpares{groups})), R"({"trashed":3})");
    EXPECT_EQ(stored_review().find("ambiguous_list")->size(), 4u);

    const json::Value second = run(requests::QrzCompare{});
    EXPECT_EQ(second.find("not_in_qrz")->size(), 0u);
    EXPECT_EQ(u64(second, "not_in_log_count"), 0u);
    EXPECT_EQ(u64(second, "close_count"), 0u);
    EXPECT_EQ(u64(second, "ambiguous"), 4u);  // QRZ's own doubles stay for the user
    EXPECT_EQ(u64(second, "near_only"), 5u);
    EXPECT_EQ(u64(second, "same_day_count"), 5u);
    // The new pairs are the 30 sent, the 10 and the 3 imported, and the 3 twins left single by the
    // trash: 4950 + 46 = 4996.
    EXPECT_EQ(u64(second, "matched"), matched + 30 + 10 + 3 + 3);
    EXPECT_EQ(u64(second, "newly_confirmed"), 0u);
}

TEST_F(QrzCheckArms, AnswersAndErrorsOfTheArms) {
    EXPECT_EQ(error_of([&] { run(requests::QrzCompare{}); }),
              "Connect a QRZ logbook first in Settings \u2192 Confirmations \u2192 QRZ.com.");
    EXPECT_EQ(error_of([&] { run(requests::QrzImportMissing{}); }), "Compare the log with QRZ first.");
    set_message_language(0);
    EXPECT_EQ(error_of([&] { run(requests::QrzImportMissing{}); }), "Najpierw porównaj dziennik z QRZ.");
    EXPECT_EQ(error_of([&] { run(requests::QrzConfirm{{}, false}); }), "Wybierz od 1 do 250 QSO.");
    set_message_language(1);
    // The range error reads the same in both languages. The 251 ids are copies of one, so the
    // limit counts the ids as given, before repeated ones are merged; merged first, they would be
    // a single id and pass.
    EXPECT_EQ(error_of([&] {
                  run(requests::QrzConfirm{std::vector<Uuid>(251, new_uuid_v4()), false});
              }),
              "Wybierz od 1 do 250 QSO.");
    // Empty lists answer with empty results even though no account is connected yet.
    EXPECT_EQ(json::write_compact(run(requests::QrzSendMissing{})), "[]");
    EXPECT_EQ(json::write_compact(run(requests::QrzTrashSpares{})), R"({"trashed":0})");

    const Uuid here = log(generated(1));
    const Uuid elsewhere = log(generated(2, "SP9ZZZ"));
    const Uuid gone = log(generated(3));
    write(gone, model::delete_change());
    qrz_.add(entry_of(generated(1)), true);
    connect();
    // One contact in the trash refuses the whole request, with no row even for the good one. A
    // missing key, below, only fails its own row.
    EXPECT_EQ(error_of([&] {
                  run(requests::QrzConfirm{{here, gone}, false});
              }),
              "Resolve the conflict or restore the QSO first.");
    // The repeated id gets one row, and the rows come in id order, not in the order asked. The ids
    // differ from run to run, so the test works out which row is whose.
    const json::Value rows = run(requests::QrzConfirm{{elsewhere, here, here}, false});
    ASSERT_EQ(rows.size(), 2u);
    const bool here_first = here < elsewhere;
    const json::Value& mine = rows.items()[here_first ? 0 : 1];
    const json::Value& theirs = rows.items()[here_first ? 1 : 0];
    EXPECT_EQ(mine.find("id")->as_string(), here.to_string());
    EXPECT_EQ(mine.find("call")->as_string(), "W1X");
    EXPECT_EQ(mine.find("status")->as_string(), "confirmed");
    EXPECT_TRUE(mine.find("error")->is_null());
    EXPECT_EQ(theirs.find("status")->as_string(), "error");
    EXPECT_EQ(theirs.find("error")->as_string(), "Dodaj klucz QRZ dla SP9ZZZ.");
    EXPECT_EQ(upload_mark(here), "Y");

    // A listener's logbook sends nothing.
    {
        store::Store s = open();
        store::write_setting(s, "listener", "yes");
    }
    EXPECT_EQ(error_of([&] { run(requests::QrzSendMissing{{here}}); }).substr(0, 27), "Not in a listener's logbook");
    EXPECT_EQ(run(requests::QrzConfirm{{here}, false}).size(), 1u);  // checking without sending still works

    const int before = changes();
    run(requests::QrzCompare{});
    // A whole check raises the change count by exactly one.
    EXPECT_EQ(changes(), before + 1);
}

// A contact of the same key logged while QRZ is being asked is found before
// the receipt is written, however the views changed meanwhile.
TEST_F(QrzCheckArms, ASecondMatchingContactLoggedDuringTheCheckStopsTheReceipt) {
    struct Case {
        const char* name;
        bool twin;          // a contact of the same key logged
        bool other_minute;  // a contact of the same call a minute later logged
        bool rebuilt;       // the views renewed, so that the feed starts again
        const char* status;
    };
    // Only a twin may stop the receipt. Renewing the views must neither cause an error by itself
    // nor hide a twin logged at the same time.
    const Case cases[] = {
        {"nothing written", false, false, false, "confirmed"}, {"a twin", true, false, false, "error"},
        {"another minute", false, true, false, "confirmed"},   {"views renewed", false, false, true, "confirmed"},
        {"a twin, views renewed", true, false, true, "error"},
    };
    connect();
    std::size_t n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Contacts 100, 110 and so on have calls of their own, so what one case leaves in the log
        // cannot match in the next.
        const model::Qso mine = generated(100 + 10 * n++);
        const Uuid id = import({mine}).front();
        qrz_.add(entry_of(mine), true);
        bool written = false;
        // The hook runs while the request waits for its answer, which places the write between the
        // start of the check and the receipt. `written` limits it to the first request for
        // confirmed entries and later proves that it ran at all.
        qrz_.before_answer([&](const testing_support::FakeQrzRequest& r) {
            if (written || r.field("OPTION").find("STATUS:CONFIRMED") == std::string::npos) return;
            written = true;
            std::vector<model::Qso> more;
            if (c.twin) more.push_back(mine);
            if (c.other_minute) {
                model::Qso later = mine;
                // Position 15 is the last digit of the minutes. Generated contacts start at :00 or
                // :30, so setting it to 1 moves the start by exactly one minute, 00:00 to 00:01
                // for contact 120.
                later.start_utc.replace(15, 1, "1");
                more.push_back(later);
            }
            if (!more.empty()) import(more);
            if (c.rebuilt) {
                store::Store s = open();
                projection::renew_views_version(s.connection);
            }
        });
        const json::Value rows = run(requests::QrzConfirm{{id}, false});
        // The hook holds references to this round's locals, so it is taken off before they go out
        // of scope.
        qrz_.before_answer({});
        EXPECT_TRUE(written);
        ASSERT_EQ(rows.size(), 1u);
        const json::Value& row = rows.items()[0];
        EXPECT_EQ(row.find("status")->as_string(), c.status) << json::write_compact(row);
        if (std::string_view(c.status) == "error") {
            EXPECT_EQ(row.find("error")->as_string(), "A second matching QSO appeared. Check for duplicates.");
        }
    }
}

}  // namespace
}  // namespace korvale::dispatch
