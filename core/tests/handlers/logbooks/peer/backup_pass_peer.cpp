// A second back end on the same data folder, for the backup tests of two
// processes: founds a logbook of its own in <logbook folder> (its identity
// in memory, so every run founds a new one), opens it with <data folder> as
// the data folder and runs one backup request:
//   backup_pass_peer <data folder> <logbook folder> pass [--hold]
//   backup_pass_peer <data folder> <logbook folder> folder <backup folder>
//   backup_pass_peer <data folder> <logbook folder> now
// pass runs a forced backup pass; with --hold it prints "in pass" once the
// pass has read backup.json and is backing up the logbook, and waits there
// for SIGUSR1. folder chooses the backup folder, now is "back up now". The
// last line is "done collection=<id>" or "error: <full text>"; standard
// error goes to the same output, so a test sees every line.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <iostream>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "base/messages.hpp"
#include "base/time.hpp"
#include "composition/session_services.hpp"
#include "handlers/logbooks/backup.hpp"
#include "logbooks/store.hpp"
#include "store/support/identity_store.hpp"
#include "support/peer_program.hpp"

using namespace korvale;

namespace {

// The real time; with hold, the first reading (the pass's, of the logbook it
// backs up) waits for SIGUSR1 first.
class HoldingClock final : public Clock {
public:
    HoldingClock(bool hold, const sigset_t& release) : hold_(hold), release_(release) {}
    UtcTime now() const override {
        if (hold_ && !held_.exchange(true)) {
            std::cout << "in pass" << std::endl;
            int signal = 0;
            sigwait(&release_, &signal);
        }
        return system_clock().now();
    }

private:
    bool hold_;
    sigset_t release_;
    mutable std::atomic<bool> held_{false};
};

int run(const std::vector<std::string>& args) {
    if (args.size() < 3) throw Error("usage: backup_pass_peer <data folder> <logbook folder> pass|folder|now ...");
    ::dup2(STDOUT_FILENO, STDERR_FILENO);
    set_message_language(1);
    // Blocked before any thread starts, so that it waits for sigwait alone.
    sigset_t release;
    sigemptyset(&release);
    sigaddset(&release, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &release, nullptr);

    store::testing::MemoryIdentities identities;
    logbooks::init_store(args[1], "rig", true, identities.store);
    auto session = std::make_shared<composition::HandledSession>(args[1], identities.store);
    session->set_data_folder(args[0]);
    const auto collection = session->cached_collection();
    if (!collection) throw Error("the logbook has no collection");

    const std::string& request = args[2];
    if (request == "pass") {
        const HoldingClock clock(args.size() > 3 && args[3] == "--hold", release);
        handlers::back_up_logbooks(args[0], handlers::open_logbook_sessions(*session), handlers::BackupMode::forced,
                                   clock);
    } else if (request == "folder" && args.size() > 3) {
        handlers::set_backup_folder(*session, args[3]);
    } else if (request == "now") {
        handlers::back_up_now(*session);
    } else {
        throw Error("unknown request " + request);
    }
    session->close_logbook_session();
    std::cout << "done collection=" << collection->to_string() << std::endl;
    return 0;
}

}  // namespace

int main(int argc, char** argv) { return testing_support::peer_main(argc, argv, run); }
