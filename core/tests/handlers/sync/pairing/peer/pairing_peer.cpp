// The joining device of the pairing tests: a process of its own with its
// own logbook folder and in-memory identity, driven through the requests:
//   pairing_peer code <folder> <host address> <code>
//   pairing_peer ticket <folder> <ticket file> <fingerprint>
// With --sync, a device that joined then runs the sync request once. The
// last line is "joined hash=<state hash>", "failed: <pairing failure>" or
// "error: <full text>"; standard error goes to the same output, so a test
// sees every line the process writes.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "base/messages.hpp"
#include "composition/session_services.hpp"
#include "handlers/sync/pairing/pairing.hpp"
#include "handlers/sync/preferences.hpp"
#include "handlers/sync/sync.hpp"
#include "logbooks/apply.hpp"
#include "logbooks/store.hpp"
#include "store/support/identity_store.hpp"
#include "support/peer_program.hpp"
#include "sync/peers.hpp"

using namespace korvale;

namespace {

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

int run(const std::vector<std::string>& args) {
    if (args.size() < 4) throw Error("usage: pairing_peer code|ticket <folder> <address|file> <code|fingerprint>");
    ::dup2(STDOUT_FILENO, STDERR_FILENO);
    set_message_language(1);
    const bool then_sync = args.size() > 4 && args[4] == "--sync";
    store::testing::MemoryIdentities identities;
    logbooks::init_store(args[1], "rig", false, identities.store);
    auto session = std::make_shared<composition::HandledSession>(args[1], identities.store);
    std::mutex mutex;
    std::condition_variable changed;
    session->install_change_callback([&] {
        std::lock_guard lock(mutex);
        changed.notify_all();
    });
    const auto asking = [&] {
        return session->connection_state().with([](session::ConnectionState& s) { return s.asking.has_value(); });
    };

    if (args[0] == "code") {
        handlers::request_code_pairing(*session, args[2], args[3]);
        std::unique_lock lock(mutex);
        while (asking()) changed.wait_for(lock, std::chrono::milliseconds(50));
        const auto failure =
            session->connection_state().with([](session::ConnectionState& s) { return s.pairing_failure; });
        if (failure) {
            std::cout << "failed: " << *failure << std::endl;
            session->close_logbook_session();
            return 1;
        }
    } else if (args[0] == "ticket") {
        handlers::join_with_ticket(*session, read_file(args[2]), args[3]);
    } else {
        throw Error("unknown command " + args[0]);
    }
    // A host reached by its route address is synced over the Internet route.
    if (then_sync) handlers::enable_internet_preferences(*session);
    if (then_sync) {
        // Devices of the logbook that no address names are reported as
        // unreachable by every sync; only the ones dialled must succeed.
        std::vector<Uuid> dialled;
        {
            store::Store store = session::open_joined_store(*session);
            for (const auto& peer : sync::list_peers_with_routes(store)) dialled.push_back(peer.device);
        }
        for (const auto& outcome : handlers::handle_sync(*session)) {
            if (!outcome.ok && std::find(dialled.begin(), dialled.end(), outcome.device) != dialled.end())
                throw Error("sync failed: " + outcome.error.value_or(""));
        }
    }
    store::Store store = session::open_joined_store(*session);
    std::cout << "joined hash=" << logbooks::sync_state_hash(store) << std::endl;
    session->close_logbook_session();
    return 0;
}

}  // namespace

int main(int argc, char** argv) { return testing_support::peer_main(argc, argv, run); }
