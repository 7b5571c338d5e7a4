#pragma once
// The process's resident memory as /proc/self/status gives it, for the
// benchmarks' memory counters.
#include <fstream>
#include <string>
#include <string_view>

namespace korvale::bench {

// A figure of /proc/self/status ("VmRSS:", "VmHWM:") in MiB; 0 when absent.
inline double status_mib(std::string_view key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.starts_with(key)) return std::stod(line.substr(key.size() + 1)) / 1024.0;  // kB
    return 0;
}

// Starts the peak figure (VmHWM) afresh from the present resident size.
inline void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

}  // namespace korvale::bench
