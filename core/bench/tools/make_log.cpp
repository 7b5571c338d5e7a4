// korvale_make_log <folder> <count>: founds a logbook in <folder> as the
// welcome panel's init request does (its device key goes to the Secret
// Service of the session bus, where the desktop looks for it), fills it with
// <count> generated contacts of one operator's log, imported in batches,
// and sets the station to the generator's owner on 20 m CW. The folder is
// the data folder of the main logbook: start the desktop with KORVALE_DATA
// naming it, under the same session bus.
//
// Prints one JSON line for the measurement script: the count, the seconds
// it took, and calls to type: the busiest station, one worked a few
// times, and one never worked.
//
// korvale_make_log <folder> --open: opens the logbook made so and reads
// every contact into a fresh session's cache, three times, printing the
// seconds each took (run it under a profiler to see where they go).
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "contact_cache/contact_cache.hpp"
#include "dispatch/dispatch.hpp"
#include "handlers/logbooks/session_services.hpp"
#include "logbooks/batches.hpp"
#include "platform/secure_storage.hpp"
#include "session/session.hpp"
#include "support/real_log.hpp"

namespace {

using namespace korvale;

constexpr std::size_t kBatch = 5'000;

int usage() {
    std::cerr << "usage: korvale_make_log <folder> <count>\n       korvale_make_log <folder> --open\n";
    return 2;
}

// A station of the log worked exactly `times` times, else the nearest count above.
std::pair<std::string, std::size_t> worked(const std::map<std::string, std::size_t>& counts, std::size_t times) {
    std::pair<std::string, std::size_t> best{"", 0};
    for (const auto& [call, n] : counts)
        if (n >= times && (best.second == 0 || n < best.second)) best = {call, n};
    return best;
}

std::string entry(const std::pair<std::string, std::size_t>& s) {
    return "{\"call\":\"" + s.first + "\",\"count\":" + std::to_string(s.second) + "}";
}

int run(const std::filesystem::path& folder, std::size_t count) {
    const auto started = std::chrono::steady_clock::now();
    const std::int64_t now = std::time(nullptr);
    bench::RealLogGenerator generator(20261215, now);
    std::vector<model::Qso> log = generator.log(count);
    std::map<std::string, std::size_t> counts;
    for (const model::Qso& q : log) ++counts[q.call];

    auto session = std::make_shared<handlers::HandledSession>(folder, platform::system_identity_store());
    dispatch::run_request(*session, requests::Init{"Shack", false, "Personal", false});
    {
        store::Store s = session::open_joined_store(*session);
        for (std::size_t from = 0; from < log.size(); from += kBatch) {
            const auto end = log.begin() + static_cast<std::ptrdiff_t>(std::min(log.size(), from + kBatch));
            logbooks::import_qsos_batch(s, {log.begin() + static_cast<std::ptrdiff_t>(from), end}, nullptr);
            std::cerr << "korvale: " << std::min(log.size(), from + kBatch) << " of " << log.size() << " contacts\n";
        }
    }
    requests::SetOperating operating;
    operating.operating.station_callsign = std::string(bench::RealLogGenerator::kOwner);
    operating.operating.operator_ = operating.operating.station_callsign;
    operating.operating.my_gridsquare = std::string(bench::RealLogGenerator::kHome);
    operating.operating.band = "20m";
    operating.operating.mode = "CW";
    dispatch::run_request(*session, std::move(operating));
    session.reset();

    std::pair<std::string, std::size_t> busiest{"", 0};
    for (const auto& [call, n] : counts)
        if (n > busiest.second) busiest = {call, n};
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::cout << "{\"contacts\":" << log.size() << ",\"stations\":" << counts.size() << ",\"seconds\":" << seconds
              << ",\"busiest\":" << entry(busiest) << ",\"few\":" << entry(worked(counts, 5)) << ",\"unworked\":\""
              << generator.unworked_call() << "\"}" << std::endl;
    return 0;
}

}  // namespace

int open_log(const std::filesystem::path& folder) {
    for (int round = 0; round < 3; ++round) {
        const auto started = std::chrono::steady_clock::now();
        auto session = std::make_shared<handlers::HandledSession>(folder, platform::system_identity_store());
        store::Store s = session::open_joined_store(*session);
        const auto cache = contact_cache::cached_contacts(session->slot<contact_cache::ContactCacheSlot>(), s);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::cout << cache->contacts->size() << " contacts read in " << seconds << " s" << std::endl;
    }
    return 0;
}

int main(int argc, char** argv) {
    if (argc != 3) return usage();
    if (std::string_view(argv[2]) == "--open") {
        try {
            return open_log(argv[1]);
        } catch (const korvale::Error& e) {
            std::cerr << "korvale: " << e.full_text() << "\n";
        }
        return 1;
    }
    char* end = nullptr;
    const unsigned long long count = std::strtoull(argv[2], &end, 10);
    if (end == argv[2] || *end != '\0') return usage();
    try {
        return run(argv[1], count);
    } catch (const korvale::Error& e) {
        std::cerr << "korvale: " << e.full_text() << "\n";
    } catch (const std::exception& e) {
        std::cerr << "korvale: " << e.what() << "\n";
    }
    return 1;
}
