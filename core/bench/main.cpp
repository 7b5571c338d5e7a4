// The benchmarks run in a process set up as the application's is.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "base/memory.hpp"
#include "support/real_log.hpp"

int main(int argc, char** argv) {
    korvale::set_up_process_heap();
    if (!korvale::bench::take_log_argument(argc, argv)) {
        std::fprintf(stderr, "korvale: --log names the ADIF file to read\n");
        return 1;
    }
    // A file that cannot be read fails here, not inside the first benchmark.
    if (!korvale::bench::named_log_file().empty()) try {
            korvale::bench::check_named_log();
        } catch (const korvale::Error& e) {
            std::fprintf(stderr, "korvale: %s\n", e.full_text().c_str());
            return 1;
        }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
