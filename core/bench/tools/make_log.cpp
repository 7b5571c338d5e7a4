// korvale_make_log <folder> <count> [--log FILE.adi]: founds a logbook in
// <folder> as the welcome panel's init request does (its device key goes to
// the Secret Service of the session bus, where the desktop looks for it),
// fills it with <count> generated contacts of one operator's log (or the
// first <count> contacts of the named ADIF file), imported in batches, and
// sets the station to the log's own (the station callsign most of its
// contacts were logged under: the generator's owner for the generated log)
// on 20 m CW. The folder is the
// data folder of the main logbook: start the desktop with KORVALE_DATA
// naming it, under the same session bus. A count of 0 leaves the logbook
// empty, for an import through the window.
//
// Prints one JSON line for the measurement script: the count, the seconds
// it took, the log's figures (distinct stations and four-character squares,
// events its import writes), and calls to type: the busiest station, one
// worked a few times, and one never worked; and the log's own station with
// its count of contacts.
//
// korvale_make_log --adif FILE.adi <count>: writes the generated log as an
// ADIF file instead, and prints the same line.
//
// korvale_make_log --figures <count> [--log FILE.adi]: prints the line alone,
// for the log the benchmarks read (up to their fixed day) or the file.
//
// korvale_make_log <folder> --open: opens the logbook made so and reads
// every contact into a fresh session's cache, three times, printing the
// seconds each took (run it under a profiler to see where they go).
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "adif/writer.hpp"
#include "base/error.hpp"
#include "base/time.hpp"
#include "composition/session_services.hpp"
#include "contact_cache/contact_cache.hpp"
#include "dispatch/dispatch.hpp"
#include "logbooks/batches.hpp"
#include "platform/secure_storage.hpp"
#include "session/session.hpp"
#include "support/real_log.hpp"

namespace {

using namespace korvale;

constexpr std::size_t kBatch = 5'000;

int usage() {
    std::cerr << "usage: korvale_make_log <folder> <count> [--log FILE.adi]\n"
                 "       korvale_make_log --adif FILE.adi <count>\n"
                 "       korvale_make_log --figures <count> [--log FILE.adi]\n"
                 "       korvale_make_log <folder> --open\n";
    return 2;
}

std::string entry(const std::pair<std::string, std::size_t>& s) {
    return "{\"call\":\"" + s.first + "\",\"count\":" + std::to_string(s.second) + "}";
}

// The log to write: the generated one up to now (so that the last few
// contacts are today's), or the named file's.
std::vector<model::Qso> log_of(std::size_t count) {
    if (!bench::named_log_file().empty()) return bench::operators_log(count);
    return bench::RealLogGenerator(bench::kLogSeed, std::time(nullptr)).log(count);
}

void print_figures(const bench::LogFigures& f, std::chrono::steady_clock::time_point started) {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::cout << "{\"contacts\":" << f.contacts << ",\"stations\":" << f.stations << ",\"squares\":" << f.squares
              << ",\"events\":" << f.events << ",\"commented\":" << f.commented << ",\"non_ascii\":" << f.non_ascii
              << ",\"seconds\":" << seconds << ",\"busiest\":" << entry(f.busiest) << ",\"few\":" << entry(f.few)
              << ",\"own\":" << entry(f.own) << ",\"unworked\":\"" << f.unworked << "\"}" << std::endl;
}

int run(const std::filesystem::path& folder, std::size_t count) {
    const auto started = std::chrono::steady_clock::now();
    std::vector<model::Qso> log = log_of(count);
    const std::vector<model::Qso> kept = log;

    auto session = std::make_shared<composition::HandledSession>(folder, platform::system_identity_store());
    dispatch::run_request(*session, requests::Init{"Shack", false, "Personal", false});
    {
        store::Store s = session::open_joined_store(*session);
        for (std::size_t from = 0; from < log.size(); from += kBatch) {
            const auto end = log.begin() + static_cast<std::ptrdiff_t>(std::min(log.size(), from + kBatch));
            logbooks::import_qsos_batch(s, {log.begin() + static_cast<std::ptrdiff_t>(from), end}, nullptr);
            std::cerr << "korvale: " << std::min(log.size(), from + kBatch) << " of " << log.size() << " contacts\n";
        }
    }
    const bench::LogFigures figures = bench::log_figures(kept);
    requests::SetOperating operating;
    // A log that names no station (a count of 0, for an import through the
    // window, or a file whose records leave it out) has none: the
    // generator's owner then.
    operating.operating.station_callsign =
        figures.own.first.empty() ? std::string(bench::RealLogGenerator::kOwner) : figures.own.first;
    operating.operating.operator_ = operating.operating.station_callsign;
    operating.operating.my_gridsquare = std::string(bench::RealLogGenerator::kHome);
    operating.operating.band = "20m";
    operating.operating.mode = "CW";
    dispatch::run_request(*session, std::move(operating));
    session.reset();
    print_figures(figures, started);
    return 0;
}

int write_file(const std::filesystem::path& file, std::size_t count) {
    const auto started = std::chrono::steady_clock::now();
    const std::vector<model::Qso> log = log_of(count);
    const std::filesystem::path part = file.string() + ".part";
    {
        std::ofstream out(part, std::ios::binary);
        out << adif::write_adif(log, adif::adif_created_text(system_clock().now()));
        if (!out.flush()) throw Error("cannot write " + part.string());
    }
    std::filesystem::rename(part, file);
    print_figures(bench::log_figures(log), started);
    return 0;
}

std::optional<std::size_t> count_of(std::string_view text) {
    std::size_t n = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return n;
}

}  // namespace

int open_log(const std::filesystem::path& folder) {
    for (int round = 0; round < 3; ++round) {
        const auto started = std::chrono::steady_clock::now();
        auto session = std::make_shared<composition::HandledSession>(folder, platform::system_identity_store());
        store::Store s = session::open_joined_store(*session);
        const auto cache = contact_cache::cached_contacts(session->slot<contact_cache::ContactCacheSlot>(), s);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::cout << cache->contacts->size() << " contacts read in " << seconds << " s" << std::endl;
    }
    return 0;
}

int main(int argc, char** argv) {
    if (!bench::take_log_argument(argc, argv) || argc < 3 || argc > 4) return usage();
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    try {
        if (args.size() == 3 && args[0] == "--adif" && count_of(args[2]))
            return write_file(argv[2], *count_of(args[2]));
        if (args.size() != 2) return usage();
        if (args[0] == "--figures" && count_of(args[1])) {
            const auto started = std::chrono::steady_clock::now();
            // The benchmarks' own log, up to their fixed day.
            print_figures(bench::log_figures(bench::operators_log(*count_of(args[1]))), started);
            return 0;
        }
        if (args[1] == "--open") return open_log(argv[1]);
        if (const auto count = count_of(args[1])) return run(argv[1], *count);
        return usage();
    } catch (const korvale::Error& e) {
        std::cerr << "korvale: " << e.full_text() << "\n";
    } catch (const std::exception& e) {
        std::cerr << "korvale: " << e.what() << "\n";
    }
    return 1;
}
