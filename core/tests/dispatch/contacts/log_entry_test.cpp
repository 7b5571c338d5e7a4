/*
 * Saves entries to a founded logbook, through the request entry or the handler itself, and reads
 * back the contact, the station settings and the record of the outcome. A submission carries its
 * own id, the typed entry and the settings the operator was shown, and the outcome kept under that
 * id decides what a retry gets. The fixture copies the stored settings into a submission when it
 * is made, so a test must store its settings first. Other tests change the settings, the radio's
 * state or the active profile around the save and check which of them the contact takes.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "base/hash.hpp"
#include "dispatch/contacts/contacts_support.hpp"
#include "dispatch/dispatch.hpp"
#include "handlers/contacts/log_entry.hpp"
#include "handlers/station_status.hpp"
#include "store/meta_keys.hpp"
#include "store/presets.hpp"
#include "store/rows.hpp"
#include "support/error_of.hpp"

namespace korvale::dispatch {
namespace {

using namespace requests;
using korvale::testing_support::error_of;

// The English text, compared both with a fresh refusal and with one repeated from the record, so
// the two must be identical.
constexpr const char* kSettingsChanged = "Station settings changed before saving. Check them and save again.";

// A clock that runs a step each time it is read: the time of logging is
// taken after the settings are read and before the contact is written.
class SteppingClock final : public Clock {
public:
    explicit SteppingClock(std::function<void()> step) : step_(std::move(step)) {}
    UtcTime now() const override {
        // The step comes first, so its change is in the logbook before the caller has the time. It
        // runs again on each further reading, so the steps used here write the same values each
        // time.
        step_();
        return UtcTime{1'714'557'600, 0};  // 2024-05-01T10:00:00Z
    }

private:
    std::function<void()> step_;
};

class LogEntryTest : public testing::ContactsTest {
public:
    // The base has to found the logbook before settings can be stored in it. Two rig choices are
    // given so that a test can swap them.
    void SetUp() override {
        ContactsTest::SetUp();
        model::Operating op;
        op.station_callsign = "SP5ABC";
        op.band = "20m";
        op.mode = "CW";
        op.frequency_hz = 14'074'000;
        op.tx_pwr = "100";
        op.rig_choices = {"IC-7300", "FT-991"};
        store_operating(op);
    }
    // Opens and closes its own store, so no connection of the test is left open while a request
    // runs.
    void store_operating(const model::Operating& op) {
        auto s = open();
        store::save_operating(s.connection, op);
    }
    model::Operating stored_operating() {
        auto s = open();
        return store::load_operating(s.connection);
    }
    // Each call makes a new id, so two calls are two separate submissions; a retry has to send the
    // same object again. The expected settings are the ones stored at this moment.
    LogEntry submission(std::string call = "DL1XYZ") {
        LogEntry r;
        r.id = new_uuid_v4();
        r.entry.call = std::move(call);
        r.entry.rst_sent = "599";
        r.entry.rst_rcvd = "579";
        r.expected_operating = stored_operating();
        return r;
    }
    static std::string saved_text(const Uuid& id) { return R"({"saved":")" + id.to_string() + R"("})"; }
    std::string submit(const LogEntry& r) { return json::write_compact(run_request(session(), r)); }
    // Counts what the log holds, since two identical "saved" answers alone would not rule out a
    // second contact.
    std::int64_t contacts() {
        auto s = open();
        store::Statement count(s.connection, "SELECT COUNT(*) FROM views");
        count.step();
        return count.integer(0);
    }
};

// Missing settings are written as null, not left out, so a submission without them has a different
// digest from one that has them.
TEST_F(LogEntryTest, TheFingerprintIsTheDigestOfEntryAndSettingsAsOneArray) {
    const LogEntry r = submission();
    EXPECT_EQ(handlers::entry_fingerprint(r.entry, std::nullopt),
              sha256_hex("[" + json::to_canonical(r.entry) + ",null]"));
    EXPECT_EQ(handlers::entry_fingerprint(r.entry, r.expected_operating),
              sha256_hex("[" + json::to_canonical(r.entry) + "," + json::to_canonical(*r.expected_operating) + "]"));
}

TEST_F(LogEntryTest, ARetryAnswersSavedAgainWithOneContactAndOtherInputIsRefused) {
    const LogEntry r = submission();
    EXPECT_EQ(submit(r), saved_text(r.id));
    // Answered from the outcome record, though the settings changed since.
    model::Operating op = stored_operating();
    // The stored power is now "5" and the submission still expects "100". A new submission would
    // be refused for that, so the retry has to be answered before the settings are compared.
    op.tx_pwr = "5";
    store_operating(op);
    EXPECT_EQ(submit(r), saved_text(r.id));
    EXPECT_EQ(contacts(), 1);
    const model::Qso q = current(r.id);
    EXPECT_EQ(q.call, "DL1XYZ");
    // Twenty characters is a start in whole seconds, such as 2024-05-01T10:00:00Z.
    EXPECT_EQ(q.start_utc.size(), 20u);
    // The submission gave no DXCC; it was filled in from the call.
    EXPECT_EQ(q.fields.at("DXCC"), "230");
    {
        auto s = open();
        // The record under the id holds the fingerprint, which is how a retry is told from
        // different input sent with the same id.
        EXPECT_EQ(store::load_meta<std::string>(s.connection, "desktop/logged/" + r.id.to_string()),
                  handlers::entry_fingerprint(r.entry, r.expected_operating));
    }

    // One retry differs in the typed report, the other only in its expected settings. Both are
    // refused, and neither adds an event.
    LogEntry changed = r;
    changed.entry.rst_rcvd = "599";
    LogEntry other_settings = r;
    other_settings.expected_operating = std::nullopt;
    const std::int64_t events = event_count();
    for (const LogEntry* retry : {&changed, &other_settings})
        EXPECT_EQ(error_of([&] { run_request(session(), *retry); }), "save retry has different input");
    EXPECT_EQ(event_count(), events);
}

TEST_F(LogEntryTest, ARejectedSubmissionIsRefusedWithItsFirstText) {
    const LogEntry r = submission();
    {
        auto s = open();
        // The refusal is placed in the logbook by hand. The entry and its settings are otherwise
        // in order, so the recorded text is the only thing that can stop it.
        store::put_meta(s.connection, "desktop/rejected/" + r.id.to_string(), std::string("the first refusal"));
    }
    EXPECT_EQ(error_of([&] { handlers::log_entry(session(), r); }), "the first refusal");
    EXPECT_EQ(event_count(), 0);
}

TEST_F(LogEntryTest, SettingsThatDifferFromTheOnesShownAreRefusedAndTheRefusalSticks) {
    LogEntry power = submission();
    // The comparison is exact: a trailing space in the power is a difference, and so is the order
    // of the rig choices below.
    power.expected_operating->tx_pwr = "100 ";
    LogEntry order = submission();
    std::swap(order.expected_operating->rig_choices[0], order.expected_operating->rig_choices[1]);
    for (const LogEntry* r : {&power, &order}) {
        EXPECT_EQ(error_of([&] { run_request(session(), *r); }), kSettingsChanged);
    }
    EXPECT_EQ(event_count(), 0);
    // Refused again with the recorded text, even once the settings match.
    model::Operating op = stored_operating();
    // The stored settings now equal the ones this submission expects, yet its id has been refused
    // and stays so. Saving needs a new submission.
    op.tx_pwr = "100 ";
    store_operating(op);
    EXPECT_EQ(error_of([&] { run_request(session(), power); }), kSettingsChanged);
    // Needs a submission of its own, because a refused one repeats its recorded text whatever the
    // language.
    set_message_language(0);
    LogEntry polish = submission();
    polish.expected_operating->tx_pwr = "1";
    EXPECT_EQ(error_of([&] { run_request(session(), polish); }),
              "Ustawienia stacji zmieniły się przed zapisem. Sprawdź je i zapisz ponownie.");

    // Without expected settings there is nothing to compare, and the entry is saved.
    LogEntry unchecked = submission();
    unchecked.expected_operating = std::nullopt;
    EXPECT_EQ(submit(unchecked), saved_text(unchecked.id));
}

TEST_F(LogEntryTest, SettingsOrProfileChangedDuringTheEntryAreRefusedInsideTheWrite) {
    const auto preset = [&] {
        auto s = open();
        return store::save_preset(s, std::nullopt, "Park", stored_operating());
    }();
    const std::vector<std::function<void(store::Connection&)>> changes = {
        [&](store::Connection& c) {
            // Changes the active profile alone and leaves the operating settings equal, so
            // comparing the settings would not be enough to notice it.
            store::put_meta(c, store::meta_key::active_activity, model::Activity{preset, "Park"});
        },
        [&](store::Connection& c) {
            model::Operating op = store::load_operating(c);
            op.my_name = "Jan";
            store::put_meta(c, store::meta_key::operating, op);
        },
    };
    for (const auto& change : changes) {
        const LogEntry r = submission();
        // The submission matches the settings when the handler starts, and they change only when
        // it reads the time. Just a check made along with the write can catch this.
        const SteppingClock clock([&] {
            auto s = open();
            change(s.connection);
        });
        EXPECT_EQ(error_of([&] { handlers::log_entry(session(), r, clock); }), kSettingsChanged);
        EXPECT_EQ(event_count(), 0);
        auto s = open();
        // The refused save leaves no event and no record of success, so a retry can't be answered
        // as saved.
        EXPECT_FALSE(store::load_meta<std::string>(s.connection, "desktop/logged/" + r.id.to_string()));
    }
}

TEST_F(LogEntryTest, TheActiveProfileIsStampedOnTheContact) {
    const Uuid profile = new_uuid_v4();
    {
        auto s = open();
        store::put_meta(s.connection, store::meta_key::active_activity, model::Activity{profile, "Park"});
    }
    LogEntry r = submission();
    // The typed name must give way to the active profile's, or the contact would carry one
    // profile's id with another's name.
    r.entry.fields = {{"APP_KORVALE_ACTIVITY_NAME", "typed"}};
    submit(r);
    const model::Qso q = current(r.id);
    EXPECT_EQ(q.fields.at("APP_KORVALE_ACTIVITY_ID"), profile.to_string());
    EXPECT_EQ(q.fields.at("APP_KORVALE_ACTIVITY_NAME"), "Park");
}

TEST_F(LogEntryTest, TwoConcurrentSubmissionsOfOneEntryGiveOneContact) {
    for (int round = 0; round < 4; ++round) {
        const LogEntry r = submission("DL" + std::to_string(round + 1) + "XYZ");
        std::atomic<int> ready{0};
        std::vector<std::string> answers(2);
        std::vector<std::thread> threads;
        // Each thread waits until the other has started, which makes the two submissions likely to
        // overlap. Each writes to its own element of the answers, so they need no lock.
        for (std::size_t t = 0; t < 2; ++t)
            threads.emplace_back([&, t] {
                ++ready;
                while (ready.load() < 2) std::this_thread::yield();
                // An exception that left the thread's function would end the whole program. As
                // text, it shows up in the comparison instead.
                try {
                    answers[t] = submit(r);
                } catch (const Error& e) {
                    answers[t] = e.message();
                }
            });
        for (auto& t : threads) t.join();
        // The later submission also answers "saved", just as a retry does, and four rounds leave
        // four contacts.
        EXPECT_EQ(answers, (std::vector<std::string>{saved_text(r.id), saved_text(r.id)}));
    }
    EXPECT_EQ(contacts(), 4);
}

TEST_F(LogEntryTest, TheContestSerialAdvancesAndStopsAtItsMaximum) {
    struct Case {
        std::string contest;
        std::uint32_t before, after;
    };
    const std::uint32_t top = std::numeric_limits<std::uint32_t>::max();
    // The serial goes from 41 to 42; at the largest 32-bit value it stays there instead of
    // wrapping to 0; without a contest 7 stays 7.
    for (const Case& c : {Case{"SPDX", 41, 42}, Case{"SPDX", top, top}, Case{"", 7, 7}}) {
        model::Operating op = stored_operating();
        op.contest_id = c.contest;
        op.serial = c.before;
        store_operating(op);
        const LogEntry r = submission();
        submit(r);
        EXPECT_EQ(stored_operating().serial, c.after) << c.contest << " " << c.before;
        if (!c.contest.empty()) {
            // The contact carries the number given on the air, the one from before the advance.
            EXPECT_EQ(current(r.id).fields.at("STX"), std::to_string(c.before));
        }
    }
}

TEST_F(LogEntryTest, ALiveContactInSplitOnOneBandIsOnTheTransmitFrequency) {
    struct Case {
        std::uint64_t tx;
        bool typed_start;
        std::uint64_t frequency;
        const char* freq_rx;
    };
    // Only the first case moves the contact: transmitting on 14.076 MHz, still within 20m, it is
    // logged there, with the receive frequency in FREQ_RX as MHz with six decimals. A transmit
    // frequency on 40m, a typed start or equal frequencies leave it on 14.074 without FREQ_RX.
    const Case cases[] = {
        {14'076'000, false, 14'076'000, "14.074000"},
        {7'074'000, false, 14'074'000, nullptr},
        {14'076'000, true, 14'074'000, nullptr},
        {14'074'000, false, 14'074'000, nullptr},
    };
    for (const Case& c : cases) {
        // The radio's state is set in the session's slot, so no radio is needed.
        session().slot<handlers::StationStatus>().rig.with([&](hamlib_client::rig::Status& rig) {
            rig.connected = true;
            rig.split = true;
            rig.frequency_hz = 14'074'000;
            rig.split_tx_hz = c.tx;
        });
        LogEntry r = submission();
        if (c.typed_start) r.entry.start_utc = "2024-05-01T10:00:00Z";
        submit(r);
        const model::Qso q = current(r.id);
        EXPECT_EQ(q.frequency_hz, c.frequency) << c.tx;
        if (c.freq_rx) {
            EXPECT_EQ(q.fields.at("FREQ_RX"), c.freq_rx);
        } else {
            EXPECT_FALSE(q.fields.contains("FREQ_RX")) << c.tx;
        }
    }
    session().slot<handlers::StationStatus>().rig.with([](hamlib_client::rig::Status& rig) { rig.split = false; });
    const LogEntry plain = submission();
    submit(plain);
    EXPECT_EQ(current(plain.id).frequency_hz, 14'074'000u);
}

// A contact that waited goes with the station it was entered on, whatever
// the station holds when it is sent: band, mode, frequency, profile; only
// the contest serial is the station's running count while its contest is
// still the one in use.
TEST_F(LogEntryTest, AWaitingContactIsSavedOnTheStationItWasEnteredOn) {
    const Uuid park = new_uuid_v4();
    const Uuid now_active = new_uuid_v4();
    struct Case {
        const char* entered_contest;
        std::uint32_t entered_serial;
        const char* stx;
        std::uint32_t stored_after;
    };
    for (const Case& c : {Case{"", 0, nullptr, 31}, Case{"SPDX", 12, "31", 32}, Case{"SP-QSO-PARTY", 12, "12", 31}}) {
        model::Operating now = stored_operating();
        now.band = "40m";
        now.mode = "CW";
        now.frequency_hz = 7'050'000;
        now.contest_id = "SPDX";
        now.serial = 31;
        store_operating(now);
        {
            auto s = open();
            store::put_meta(s.connection, store::meta_key::active_activity, model::Activity{now_active, "Home"});
        }
        model::Operating entered = now;
        entered.band = "20m";
        entered.mode = "SSB";
        entered.frequency_hz = 14'230'000;
        entered.tx_pwr = "50";
        entered.contest_id = c.entered_contest;
        entered.serial = c.entered_serial;
        LogEntry r = submission();
        // The stored settings differ from the entered ones on purpose, and the submission brings
        // its own station in their place.
        r.expected_operating = std::nullopt;
        r.entry.rst_sent = "57";
        r.entry.rst_rcvd = "59";
        r.entry.start_utc = "2024-05-01T09:58:07Z";
        r.station = EnteredStation{entered, model::Activity{park, "Park"}};
        EXPECT_EQ(submit(r), saved_text(r.id)) << c.entered_contest;
        const model::Qso q = current(r.id);
        EXPECT_EQ(q.band, "20m");
        EXPECT_EQ(q.mode, "SSB");
        EXPECT_EQ(q.frequency_hz, 14'230'000u);
        EXPECT_EQ(q.start_utc, "2024-05-01T09:58:07Z");
        EXPECT_EQ(q.rst_sent, "57");
        EXPECT_EQ(q.fields.at("TX_PWR"), "50");
        EXPECT_EQ(q.fields.at("APP_KORVALE_ACTIVITY_ID"), park.to_string());
        EXPECT_EQ(q.fields.at("APP_KORVALE_ACTIVITY_NAME"), "Park");
        if (c.stx) {
            EXPECT_EQ(q.fields.at("STX"), c.stx) << c.entered_contest;
        } else {
            EXPECT_FALSE(q.fields.contains("STX"));
        }
        const model::Operating after = stored_operating();
        // Saving on the entered station must leave the present one alone: its band and mode stay,
        // and only the serial may move.
        EXPECT_EQ(after.serial, c.stored_after) << c.entered_contest;
        EXPECT_EQ(after.band, "40m");
        EXPECT_EQ(after.mode, "CW");

        // Its retry is the same submission only with the same station.
        LogEntry other = r;
        // The entered station is part of what a retry is compared by, so a changed mode makes it
        // different input under the same id.
        other.station->operating.mode = "CW";
        EXPECT_EQ(error_of([&] { run_request(session(), other); }), "save retry has different input");
        EXPECT_EQ(submit(r), saved_text(r.id));
    }
}

// A start the page gives (the second of the Enter) still takes the radio's
// split when the page says the radio stands where it stood at the Enter.
TEST_F(LogEntryTest, AGivenStartTakesTheSplitOnlyWhenThePageSaysTheRadioStillStands) {
    session().slot<handlers::StationStatus>().rig.with([](hamlib_client::rig::Status& rig) {
        rig.connected = true;
        rig.split = true;
        rig.frequency_hz = 14'074'000;
        rig.split_tx_hz = 14'076'000;
    });
    // The start and the radio are the same in both rounds, so the flag alone decides between
    // 14.076 MHz and 14.074.
    for (const bool split : {true, false}) {
        LogEntry r = submission();
        r.entry.start_utc = "2024-05-01T10:00:00Z";
        r.radio_split = split;
        submit(r);
        EXPECT_EQ(current(r.id).frequency_hz, split ? 14'076'000u : 14'074'000u);
    }
}

TEST_F(LogEntryTest, AListenersContactIsMarkedHeard) {
    // The submission carries a received report of "579", but a listener receives none, so it is
    // emptied. The station heard in contact is trimmed and put in upper case.
    make_listener();
    LogEntry r = submission();
    r.entry.fields = {{"APP_KORVALE_SWL_WITH", " sp9xyz "}};
    submit(r);
    const model::Qso q = current(r.id);
    EXPECT_EQ(q.fields.at("SWL"), "Y");
    EXPECT_EQ(q.fields.at("APP_KORVALE_SWL_WITH"), "SP9XYZ");
    EXPECT_EQ(q.rst_rcvd, "");
}

}  // namespace
}  // namespace korvale::dispatch
