// A back end of its own for the backup tests that kill it part way: opens
// the logbook in <folder> (identity in the Secret Service the tests run
// under) and writes one backup of it into <backup folder>. At the step
// named (adif_written, adif_placed, backup_written, backup_placed) it prints
// "at <step>" and waits to be killed; with "none" it prints "done" once the
// backup is whole, and ends.
//   backup_peer <folder> <backup folder> <step>
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "backup/make.hpp"
#include "logbooks/store.hpp"
#include "platform/secure_storage.hpp"
#include "support/peer_program.hpp"

using namespace korvale;

namespace {

constexpr const char* kStepNames[] = {"adif_written", "adif_placed", "backup_written", "backup_placed"};

int run(const std::vector<std::string>& args) {
    if (args.size() != 3) throw Error("usage: backup_peer <folder> <backup folder> <step>");
    store::Store store = logbooks::open_store(args[0], platform::system_identity_store());
    // Big enough that its write is a real one, small enough to stay quick.
    const std::string adif = "<EOH>\n" + std::string(1 << 18, 'x') + "\n";
    backup::write_backup(store, args[1], "Shack", adif, 0, system_clock(), [&](backup::BackupStep step) {
        if (args[2] != kStepNames[static_cast<int>(step)]) return;
        std::cout << "at " << args[2] << std::endl;
        for (;;) pause();
    });
    std::cout << "done" << std::endl;
    return 0;
}

}  // namespace

int main(int argc, char** argv) { return testing_support::peer_main(argc, argv, run); }
