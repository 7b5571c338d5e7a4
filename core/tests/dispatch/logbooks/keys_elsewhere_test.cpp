// A logbook folder on a computer whose secure storage lacks its keys: the
// data folder moved from another computer, or the keychain reset under it.
// The copy says, in the operator's language, that it cannot write and what
// gets the log back; it claims no key it cannot use and invites no one, and
// its import preview offers no import that would then fail.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "base/messages.hpp"
#include "composition/session_services.hpp"
#include "composition/support/session_fixture.hpp"
#include "dispatch/snapshot.hpp"
#include "handlers/files/import.hpp"
#include "handlers/logbooks/backup.hpp"
#include "json/json.hpp"
#include "logbooks/write.hpp"
#include "model/change.hpp"
#include "store/rows.hpp"
#include "store/support/logbook.hpp"

namespace korvale::dispatch {
namespace {

namespace fs = std::filesystem;

const std::string kDetail =
    "identity keys missing from system secure storage; do not reuse this profile; pair a new device with a "
    "replica that can enroll peers";
const std::string kEnglish =
    "This logbook's keys are not on this computer: its data folder was moved here from another computer, or the "
    "system keychain was reset. This copy cannot write anything. To get the log back, restore it from the recovery "
    "kit together with a backup, or pair this computer with one that has the log.";
const std::string kPolish =
    "Kluczy tego dziennika nie ma na tym komputerze: jego folder danych przeniesiono tu z innego komputera albo "
    "systemowy magazyn kluczy wyczyszczono. Ta kopia nie może niczego zapisać. Dziennik odzyskasz z pakietu "
    "odzyskiwania razem z kopią zapasową albo parując ten komputer z komputerem, który ma ten dziennik.";

constexpr std::string_view kNewContact =
    "<CALL:6>DL1ABC<QSO_DATE:8>20240501<TIME_ON:4>1234<BAND:3>20M<MODE:2>CW<STATION_CALLSIGN:6>SP3XYZ<EOR>";

// The message and the whole chain of what f throws.
struct Thrown {
    std::string message;
    std::string full;
};
Thrown thrown_by(const std::function<void()>& f) {
    try {
        f();
    } catch (const Error& e) {
        return {e.message(), e.full_text()};
    }
    return {"no error", "no error"};
}

class KeysElsewhere : public handlers::testing::SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        log(store::testing::sample_qso());
        adif_ = (dir_.path() / "new.adi").string();
        std::ofstream(adif_) << kNewContact;
    }

    // A session of its own over the folder, as the next start opens it.
    std::shared_ptr<composition::HandledSession> open_session(const fs::path& folder,
                                                              const store::testing::MemoryIdentities& identities) {
        return std::make_shared<composition::HandledSession>(folder, identities.store);
    }

    // The logbook as another computer finds it: the folder copied whole, with
    // that computer's own (empty) secure storage.
    std::shared_ptr<composition::HandledSession> moved() {
        session().close_logbook_session();
        const fs::path copy = dir_.path() / "moved";
        fs::copy(folder(), copy, fs::copy_options::recursive);
        return open_session(copy, elsewhere_);
    }

    // The same folder after the keychain lost its entry.
    std::shared_ptr<composition::HandledSession> reset_keychain() {
        session().close_logbook_session();
        store::Store s = open();
        identities_.store->remove(store::load_identity(s.connection).secret_id);
        return open_session(folder(), identities_);
    }

    requests::ImportAdif import(bool dry_run) const {
        requests::ImportAdif r;
        r.path = adif_;
        r.dry_run = dry_run;
        return r;
    }

    Snapshot snapshot_of(session::Session& s) { return handle_snapshot(s, clock_, monotonic_); }

    std::uint64_t stored_events(session::Session& s) {
        store::Store st = session::open_joined_store(s);
        store::Statement q(st.connection, "SELECT COUNT(*) FROM events");
        q.step();
        return static_cast<std::uint64_t>(q.integer(0));
    }

    // In both languages: the snapshot's reason and flags, the backup
    // status, and a write, the preview of an import and the import itself
    // failing alike, with the explanation on top and the storage's own text
    // under it; nothing is stored.
    void expect_blocked(composition::HandledSession& copy) {
        const std::uint64_t events = stored_events(copy);
        for (const auto& [language, text] : {std::pair{1, kEnglish}, std::pair{0, kPolish}}) {
            SCOPED_TRACE(language);
            set_message_language(language);
            const Snapshot s = snapshot_of(copy);
            EXPECT_EQ(s.write_blocked, text);
            EXPECT_FALSE(s.can_invite);
            EXPECT_FALSE(removal_summary(s).holds_key);
            EXPECT_EQ(json::to_compact(*snapshot_to_value(s).find("write_blocked")),
                      json::to_compact(json::Value(text)));
            EXPECT_EQ(s.counts.active, 1u);  // what only reads still works

            const auto status = handlers::backup_status(copy);
            ASSERT_EQ(status.logbooks.size(), 1u);
            EXPECT_FALSE(status.logbooks[0].holds_key);

            const std::pair<const char*, std::function<void()>> attempts[] = {
                {"a new contact",
                 [&] {
                     store::Store st = session::open_joined_store(copy);
                     logbooks::write_qso_change(st, new_uuid_v4(), model::put_change(store::testing::sample_qso(1)),
                                                {});
                 }},
                {"the import's preview", [&] { handlers::import_adif(copy, import(true)); }},
                {"the import", [&] { handlers::import_adif(copy, import(false)); }}};
            for (const auto& [what, attempt] : attempts) {
                SCOPED_TRACE(what);
                const Thrown t = thrown_by(attempt);
                EXPECT_EQ(t.message, text);
                EXPECT_EQ(t.full, text + ": " + kDetail);
            }
        }
        EXPECT_EQ(stored_events(copy), events);
        copy.close_logbook_session();
    }

    store::testing::MemoryIdentities elsewhere_;
    std::string adif_;
    FixedClock clock_{UtcTime{1'750'000'000, 0}};
    FakeMonotonicClock monotonic_;
};

TEST_F(KeysElsewhere, TheCopyHasTheKeysItsStatusClaims) {
    const Snapshot s = snapshot_of(session());
    EXPECT_EQ(s.write_blocked, std::nullopt);
    EXPECT_TRUE(s.can_invite);
    EXPECT_TRUE(removal_summary(s).holds_key);
    const json::Value v = snapshot_to_value(s);
    ASSERT_NE(v.find("write_blocked"), nullptr);
    EXPECT_TRUE(v.find("write_blocked")->is_null());
    const auto status = handlers::backup_status(session());
    ASSERT_EQ(status.logbooks.size(), 1u);
    EXPECT_TRUE(status.logbooks[0].holds_key);
    EXPECT_EQ(handlers::import_adif(session(), import(true)).added, 1u);
}

TEST_F(KeysElsewhere, AFolderMovedFromAnotherComputerSaysItCannotWriteAndClaimsNoKey) { expect_blocked(*moved()); }

TEST_F(KeysElsewhere, AFolderWhoseKeychainWasResetSaysItCannotWriteAndClaimsNoKey) {
    expect_blocked(*reset_keychain());
}

// A keychain that cannot be reached now (locked) may well hold the keys:
// the snapshot does not call the copy blocked, and still answers.
TEST_F(KeysElsewhere, AKeychainThatCannotBeReachedIsNotMissingKeys) {
    session().close_logbook_session();
    const auto fresh = open_session(folder(), identities_);
    identities_.backend->set_unavailable(true);
    const Snapshot s = snapshot_of(*fresh);
    EXPECT_EQ(s.write_blocked, std::nullopt);
    const Thrown t = thrown_by([&] { handlers::import_adif(*fresh, import(true)); });
    EXPECT_EQ(t.message, "secure storage unavailable; unlock the system credential store");
    identities_.backend->set_unavailable(false);
    fresh->close_logbook_session();
}

}  // namespace
}  // namespace korvale::dispatch
