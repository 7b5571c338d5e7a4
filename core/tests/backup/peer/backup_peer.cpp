// A back end of its own for the backup tests that stop it part way: opens
// the logbook in <folder> (identity in the Secret Service the tests run
// under) and writes one backup of it into <backup folder>. At the step
// named (adif_written, adif_placed, backup_written, backup_placed) it prints
// "at <step>" and waits: to be killed, or with --hold for SIGUSR1, then
// goes on. With --start it first sweeps the backup folder as a start of the
// program does. It prints "done" once the backup is made, "error: <text>"
// when it fails.
//   backup_peer <folder> <backup folder> <step|none> [--hold] [--start]
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "backup/make.hpp"
#include "logbooks/store.hpp"
#include "platform/secure_storage.hpp"
#include "store/authorize.hpp"
#include "support/peer_program.hpp"

using namespace korvale;

namespace {

constexpr const char* kStepNames[] = {"adif_written", "adif_placed", "backup_written", "backup_placed"};

int run(const std::vector<std::string>& args) {
    if (args.size() < 3) throw Error("usage: backup_peer <folder> <backup folder> <step> [--hold] [--start]");
    const auto flag = [&](const char* name) { return std::find(args.begin() + 3, args.end(), name) != args.end(); };
    const bool hold = flag("--hold");
    // Blocked before any thread starts, so that it waits for sigwait alone.
    sigset_t release;
    sigemptyset(&release);
    sigaddset(&release, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &release, nullptr);

    store::Store store = logbooks::open_store(args[0], platform::system_identity_store());
    if (flag("--start"))
        backup::remove_device_backup_leftovers(args[1], store::load_identity(store.connection).device.id,
                                               {store::require_context(store).collection});
    // Big enough that its write is a real one, small enough to stay quick.
    const std::string adif = "<EOH>\n" + std::string(1 << 18, 'x') + "\n";
    backup::write_backup(store, args[1], "Shack", adif, 0, system_clock(), [&](backup::BackupStep step) {
        if (args[2] != kStepNames[static_cast<int>(step)]) return;
        std::cout << "at " << args[2] << std::endl;
        if (!hold)
            for (;;) pause();
        int signal = 0;
        sigwait(&release, &signal);
    });
    std::cout << "done" << std::endl;
    return 0;
}

}  // namespace

int main(int argc, char** argv) { return testing_support::peer_main(argc, argv, run); }
