#pragma once
// Runs one outside program to its end under a time limit and a cap on what
// it may write to each of its output streams. Synchronous: the calling
// thread waits.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace korvale::bounded_process {

struct ExternalCommand {
    std::string program;            // a path, or a bare name found on PATH
    std::vector<std::string> args;  // each passed as one argument, unchanged
    bool no_window = false;         // kept for the callers' tables; no console exists here
};

struct BoundedOutput {
    std::string stdout_bytes;  // raw, at most the output limit
    std::string stderr_bytes;
    std::uint32_t status = 0;  // exit code; 128 + signal for a killed program
};

// A non-zero exit is no error. Errors: "cannot start external program"
// (wrapping the system's reason), the bilingual output-limit and time-limit
// messages, or the system's error of reading a pipe. On every error the
// program has been terminated and reaped before the call returns; processes
// it started itself are left alone.
BoundedOutput run_bounded_process(ExternalCommand command, std::chrono::nanoseconds time_limit,
                                  std::uint64_t output_limit);

}  // namespace korvale::bounded_process
