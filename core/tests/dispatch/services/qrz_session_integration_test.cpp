// QRZ's whole-log requests through the request entry, the production
// service pointed at the fake QRZ logbook: the waiting count, the check and
// the import read the session's record of the log, not every view again, so
// a record that lacks the contacts leaves them out of the count, unpaired in
// the check and unknown to the import.
#include <gtest/gtest.h>

#include "contact_cache/contact_cache.hpp"
#include "dispatch/dispatch.hpp"
#include "dispatch/support.hpp"
#include "support/fake_qrz.hpp"
#include "support/scoped_env.hpp"

namespace korvale::dispatch {
namespace {

using testing::kQrzKey;
using testing_support::FakeQrz;
using testing_support::ScopedEnv;
using testing_support::TestAuthority;

model::Qso n0call_contact(std::string call, std::string start) {
    model::Qso q;
    q.station_callsign = q.operator_ = "N0CALL";
    q.call = std::move(call);
    q.start_utc = std::move(start);
    q.band = "20m";
    q.mode = "CW";
    return q;
}

// The entry QRZ holds of a contact.
std::map<std::string, std::string> held_entry(const model::Qso& q) {
    const std::string& t = q.start_utc;
    return {{"CALL", q.call},
            {"QSO_DATE", t.substr(0, 4) + t.substr(5, 2) + t.substr(8, 2)},
            {"TIME_ON", t.substr(11, 2) + t.substr(14, 2) + "00"},
            {"BAND", q.band},
            {"MODE", q.mode},
            {"STATION_CALLSIGN", q.station_callsign}};
}

// What an import adds over the whole record, then over one without contacts.
using Added = std::pair<std::uint64_t, std::uint64_t>;

// A live contact; one in the trash two minutes after it, which QRZ's entry
// of is near the live one; one in the trash on another day, which only the
// trash accounts for. QRZ holds an entry of each.
class QrzSession : public testing::SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        const model::Qso live = n0call_contact("DL1XYZ", "2024-05-01T10:00:00Z");
        const model::Qso near = n0call_contact("DL1XYZ", "2024-05-01T10:02:00Z");
        const model::Qso apart = n0call_contact("OK1ABC", "2024-06-01T10:00:00Z");
        log(live);
        write(log(near), model::delete_change());
        write(log(apart), model::delete_change());
        for (const model::Qso& q : {live, near, apart}) qrz_.add(held_entry(q));
        run(requests::SetQrz{"N0CALL", SecretBytes::from_text(kQrzKey)});
    }
    json::Value run(requests::Request request) { return run_request(session(), std::move(request)); }
    std::uint64_t u64(const json::Value& v, std::string_view key) { return v.find(key)->as_u64(); }
    void publish(std::shared_ptr<const contact_cache::ContactCache> record) {
        session().slot<contact_cache::ContactCacheSlot>().publish(std::move(record));
    }
    // What an import of these kinds adds; a check runs before each import,
    // over the whole record or over one without contacts.
    Added imported(const std::vector<std::string>& kinds, bool check_whole) {
        const auto import_over = [&](bool whole_record) {
            const auto whole = publish_record_without_contacts();
            if (check_whole) publish(whole);
            run(requests::QrzCompare{});
            if (whole_record)
                publish(whole);
            else
                publish_record_without_contacts();
            return u64(run(requests::QrzImportMissing{std::nullopt, kinds}), "added");
        };
        const std::uint64_t over_whole = import_over(true);
        return {over_whole, import_over(false)};
    }

    TestAuthority ca_;
    FakeQrz qrz_{ca_, kQrzKey};
    ScopedEnv service_{"KORVALE_SERVICE_QRZ_LOGBOOK", qrz_.origin()};
    ScopedEnv ca_file_{"KORVALE_CA_FILE", ca_.ca_file()};
};

TEST_F(QrzSession, TheWaitingCountIsTheSessionsContacts) {
    EXPECT_EQ(u64(run(requests::QrzWaiting{}), "waiting"), 1u);
    const auto whole = publish_record_without_contacts();
    EXPECT_EQ(u64(run(requests::QrzWaiting{}), "waiting"), 0u);
    publish(whole);
    EXPECT_EQ(u64(run(requests::QrzWaiting{}), "waiting"), 1u);
}

TEST_F(QrzSession, TheCheckPairsTheSessionsLiveAndTrashedContacts) {
    const auto whole = publish_record_without_contacts();
    const json::Value without = run(requests::QrzCompare{});
    EXPECT_EQ(u64(without, "matched"), 0u);
    EXPECT_EQ(u64(without, "close_count"), 0u);
    EXPECT_EQ(u64(without, "not_in_log_count"), 3u);

    publish(whole);
    const json::Value checked = run(requests::QrzCompare{});
    EXPECT_EQ(u64(checked, "matched"), 1u);
    EXPECT_EQ(u64(checked, "close_count"), 1u);
    EXPECT_EQ(u64(checked, "not_in_log_count"), 0u);
    EXPECT_EQ(checked.find("not_in_qrz")->size(), 0u);
}

TEST_F(QrzSession, TheImportJudgesEntriesByTheSessionsContacts) {
    // Every entry is QRZ-only to a check over no contacts; the whole record
    // places them all, the live contact or the trash.
    EXPECT_EQ(imported({}, false), (Added{0, 3}));
}

TEST_F(QrzSession, TheImportOfSparesJudgesThemByTheSessionsContacts) {
    // The entry of the contact in the trash is a spare beside the live
    // contact's pair; its key is the trashed contact's.
    EXPECT_EQ(imported({"near"}, true), (Added{0, 1}));
}

}  // namespace
}  // namespace korvale::dispatch
