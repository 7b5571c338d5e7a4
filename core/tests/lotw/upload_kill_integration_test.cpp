// The upload through the bounded runner with a stand-in for TQSL (same
// command line, same exit codes): the exact command, a TQSL killed in the
// middle of its transfer, and a session after which the LoTW password is
// found nowhere but in the secure storage. Runs in the Secret Service.
#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>
#include <iterator>
#include <thread>

#include "logbooks/store.hpp"
#include "logbooks/view_queries.hpp"
#include "logbooks/write.hpp"
#include "lotw/accounts.hpp"
#include "lotw/settings.hpp"
#include "lotw/upload.hpp"
#include "platform/secure_storage.hpp"
#include "store/support/logbook.hpp"
#include "store/support/temp_folder.hpp"
#include "support/eventually.hpp"
#include "support/scoped_env.hpp"
#include "support/sending.hpp"

namespace korvale::lotw {
namespace {

namespace fs = std::filesystem;
using testing_support::ScopedEnv;

// Mixes a semicolon, an ampersand, a space, a non-ASCII letter and something that looks like an
// option, so careless quoting or encoding on the way to the storage would change it.
const std::string kUploadPassword = "Lotw;Hasło&7788 -l";

// A file that cannot be opened reads as empty text, so callers may ask before the file exists.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Records each call (its arguments, the file, its environment) in the
// folder; location A is taken, B hangs until killed, C is refused.
fs::path fake_tqsl(const fs::path& dir) {
    // With the command -d -q -u -a compliant -l LOCATION FILE, the location is $7 and the file $8.
    // A line of "--" closes each call in the record. For B the shell writes its own process id and
    // then becomes sleep through exec, so a signal to that id hits the sleeping process itself.
    const fs::path script = dir / "tqsl";
    const std::string d = dir.string();
    std::ofstream(script) << "#!/bin/sh\n"
                          << "printf '%s\\n' \"$@\" -- >> '" << d << "/calls'\n"
                          << "cat \"$8\" >> '" << d << "/files'\n"
                          << "env >> '" << d << "/env'\n"
                          << "case \"$7\" in\n"
                          << "  A) echo 'Attempting to upload one QSO' >&2; exit 0 ;;\n"
                          << "  B) echo $$ > '" << d << "/pid'; exec sleep 60 ;;\n"
                          << "  *) printf '\\nLoTW said no\\n' >&2; exit 2 ;;\n"
                          << "esac\n";
    // A newly written file has no execute permission, and without it the runner could not start
    // the script.
    fs::permissions(script, fs::perms::owner_all);
    return script;
}

// Keeps the logbook and the script's records in two sibling folders under one temporary folder, so
// a single recursive walk covers everything a session wrote to disk. The store uses the system's
// identity store, so secrets go through the real service.
class LotwUploadRun : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder has to exist before the script is written into it, and TMPDIR already names
        // it.
        fs::create_directories(tools());
        script_ = fake_tqsl(tools());
        store_.emplace(logbooks::init_store(folder(), "shack", true, identities_));
        set_tqsl(s(), script_.string());
    }
    fs::path folder() const { return dir_.path() / "book"; }
    fs::path tools() const { return dir_.path() / "tools"; }
    store::Store& s() { return *store_; }
    // Different values of n give different sample contacts, so one callsign can have several
    // waiting at once.
    Uuid contact(const std::string& station, int n = 0) {
        model::Qso q = store::testing::sample_qso(n);
        q.station_callsign = station;
        const Uuid id = new_uuid_v4();
        logbooks::write_qso_change(s(), id, model::put_change(q), {});
        return id;
    }
    std::vector<LotwSendRow> send(const std::map<std::string, std::string>& locations) {
        return lotw_send(
            s(), tqsl_service(std::chrono::seconds(60)), locations, "2024-06-09",
            [](std::string_view, std::size_t, std::size_t) {}, std::nullopt);
    }

    store::testing::TempFolder dir_;
    // Upload files are created among the script's records, where the test can look for leftovers
    // by name.
    ScopedEnv tmp_{"TMPDIR", (dir_.path() / "tools").string()};
    std::shared_ptr<platform::IdentityStore> identities_ = platform::system_identity_store();
    fs::path script_;
    std::optional<store::Store> store_;
};

// Sends two callsigns in one request and kills the second run from another thread. The first
// callsign must keep its mark, the second must keep its contacts waiting, and the request itself
// must still return normally.
TEST_F(LotwUploadRun, TqslKilledMidTransferLeavesItsContactsWaiting) {
    const Uuid a = contact("A1AAA");
    const Uuid b1 = contact("B1BBB", 1);
    const Uuid b2 = contact("B1BBB", 2);
    // send blocks this thread until the script ends, so the kill has to come from another one. The
    // redirection creates the pid file before echo fills it, so waiting for mere existence could
    // hand stoi an empty string.
    std::thread killer([&] {
        if (testing_support::eventually([&] { return fs::exists(tools() / "pid") && !slurp(tools() / "pid").empty(); }))
            ::kill(std::stoi(slurp(tools() / "pid")), SIGKILL);
    });
    const auto rows = send({{"A1AAA", "A"}, {"B1BBB", "B"}});
    killer.join();
    // A killed run gets the general error with no reason attached, and counts as a failed
    // callsign, not as a failed request.
    EXPECT_EQ(rows, (std::vector<LotwSendRow>{{"A1AAA", "A", 1, false, std::nullopt},
                                              {"B1BBB", "B", 0, false, "Błąd TQSL"}}));

    // The command TQSL got, argument for argument, and the file it read.
    const std::string calls = slurp(tools() / "calls");
    // The text before the first "--" line is the call for A, since callsigns are sent in map
    // order.
    const auto first = calls.substr(0, calls.find("--\n"));
    EXPECT_TRUE(first.starts_with("-d\n-q\n-u\n-a\ncompliant\n-l\nA\n" + (tools() / "korvale-lotw-").string()))
        << first;
    EXPECT_TRUE(first.ends_with(".adi\n"));
    EXPECT_TRUE(slurp(tools() / "files").starts_with("korvale → LoTW\n<PROGRAMID:7>korvale<EOH>\n<CALL:6>DL1XYZ"));
    // Also covers the killed run: its upload file must be gone although TQSL never finished with
    // it.
    for (const auto& e : fs::directory_iterator(tools()))
        EXPECT_FALSE(e.path().filename().string().starts_with("korvale-lotw-")) << e.path();

    // The killed callsign's contacts still wait, and the view shows them.
    const WaitingContacts waiting = lotw_waiting_contacts(s(), std::nullopt);
    // A1AAA has disappeared from the map; B1BBB still has both of its contacts.
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_EQ(waiting.at("B1BBB").size(), 2u);
    const LotwSendingView view = testing::sending(s());
    EXPECT_EQ(view.calls, (std::vector<WaitingCall>{{"B1BBB", 2, std::nullopt}}));
    EXPECT_EQ(view.tqsl, script_.string());
    (void)a;
    (void)b1;
    (void)b2;
}

// Gathers everything a session says or writes (results, error texts, standard error, files on
// disk) and searches it for the password. The steps include refused ones, because error messages
// are a likely place for a secret to slip out.
TEST_F(LotwUploadRun, ThePasswordStaysInTheSecureStorage) {
    ::testing::internal::CaptureStderr();
    std::string said;
    // Keeps either the result as JSON or the full error text, so a failing step adds to the
    // searched text and does not end the test.
    const auto note = [&](auto&& f) {
        try {
            said += json::write_compact(json::to_value(f())) + "\n";
        } catch (const Error& e) {
            said += e.full_text() + "\n";
        }
    };
    note([&] {
        // The login is given in lower case first and in upper case next. Both name the account
        // N0ABC, and the second password replaces the first.
        set_lotw(s(), "n0abc", SecretBytes::from_text("first " + kUploadPassword));
        set_lotw(s(), "N0ABC", SecretBytes::from_text(kUploadPassword));
        return lotw_accounts(s().connection);
    });
    note([&] {
        // This much longer password must not replace the stored one; the check on the secure
        // storage below still expects the previous value.
        set_lotw(s(), "N0ABC", SecretBytes::from_text(kUploadPassword + std::string(200, 'x')));
        return 0;
    });
    contact("A1AAA");
    contact("C1CCC");
    note([&] { return testing::sending(s()); });
    // A is taken and C refused, so both a success and an error row go into the searched text.
    note([&] { return send({{"A1AAA", "A"}, {"C1CCC", "C"}}); });
    const Account account = load_lotw_accounts(s().connection).at("N0ABC");
    // Proves that the password was really stored; otherwise finding it nowhere else would mean
    // nothing.
    EXPECT_EQ(identities_->load(account.secret).text(), kUploadPassword);
    const std::string err = ::testing::internal::GetCapturedStderr();
    // Shows that the refused upload did take place and that its message was captured.
    ASSERT_NE(said.find("LoTW odrzuci"), std::string::npos) << said;

    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir_.path()))
        if (entry.is_regular_file()) files.push_back(entry.path());
    // The script and its three records already make four files, so a walk that found nothing to
    // search would fail here.
    ASSERT_GE(files.size(), 4u);
    // The second needle is the part before the first non-ASCII letter. It still matches where that
    // letter was escaped or encoded differently, which would hide the full password.
    for (const std::string& secret : {kUploadPassword, std::string("Lotw;Has")}) {
        EXPECT_EQ(err.find(secret), std::string::npos);
        EXPECT_EQ(said.find(secret), std::string::npos);
        for (const fs::path& file : files) EXPECT_EQ(slurp(file).find(secret), std::string::npos) << file;
    }
    // Removing the sole account must leave an empty map, not an entry without a password.
    clear_lotw(s(), "N0ABC");
    EXPECT_TRUE(load_lotw_accounts(s().connection).empty());
}

}  // namespace
}  // namespace korvale::lotw
