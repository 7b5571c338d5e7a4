// The benchmarks run in a process set up as the application's is.
#include <benchmark/benchmark.h>

#include "base/memory.hpp"

int main(int argc, char** argv) {
    korvale::set_up_process_heap();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
