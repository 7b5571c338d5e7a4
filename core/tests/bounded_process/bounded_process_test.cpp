// The bounded runner: output limits at their edges, per stream; exit codes
// that are no error; the time limit with a program that ignores SIGTERM;
// a missing program; arguments with spaces and quotes passed unchanged.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>

#include "base/messages.hpp"
#include "bounded_process/bounded_process.hpp"
#include "support/error_of.hpp"
#include "support/eventually.hpp"

namespace korvale::bounded_process {
namespace {

using namespace std::chrono_literals;

// The shell only builds test programs; the runner itself never uses one.
ExternalCommand sh(std::string script) { return {"/bin/sh", {"-c", std::move(script)}, true}; }

// A row that expects an error leaves the last three fields at zero, and they are not compared
// then.
struct Case {
    const char* name;
    ExternalCommand command;
    std::chrono::nanoseconds time_limit;
    std::uint64_t output_limit;
    std::string error;  // empty: runs to its end
    std::size_t out = 0, err = 0;
    std::uint32_t status = 0;
};

// The limit is inclusive and counted per stream: 1000 bytes pass, 1001 fail. The over-limit script
// then sleeps 30 s, past its 10 s allowance, so getting the output message shows that the runner
// does not wait for the program to end.
TEST(BoundedProcess, LimitsAndOutcomes) {
    set_message_language(1);
    const Case cases[] = {
        {"exactly the limit", sh("head -c 1000 /dev/zero"), 10s, 1000, "", 1000, 0, 0},
        {"one byte over", sh("head -c 1001 /dev/zero; sleep 30"), 10s, 1000,
         "The external program exceeded its output limit."},
        {"the limit per stream", sh("head -c 1000 /dev/zero; head -c 1000 /dev/zero >&2"), 10s, 1000, "", 1000, 1000},
        {"exit code with only stderr", sh("echo oops >&2; exit 3"), 10s, 1000, "", 0, 5, 3},
        {"over time", sh("sleep 30"), 300ms, 1000, "The external program exceeded its time limit."},
        {"deaf to SIGTERM", sh("trap '' TERM; sleep 30; sleep 30"), 300ms, 1000,
         "The external program exceeded its time limit."},
        {"missing program", {"/nonexistent/tqsl", {}, false}, 10s, 1000, "cannot start external program"},
        {"a bare name on PATH", {"true", {}, true}, 10s, 1000, ""},
        {"large output while the other stream fills", sh("head -c 300000 /dev/zero >&2; head -c 300000 /dev/zero"), 10s,
         1'000'000, "", 300000, 300000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            const BoundedOutput out = run_bounded_process(c.command, c.time_limit, c.output_limit);
            // Reached with an expected error only if the call returned where it had to throw; the
            // comparison with "" then fails and prints that error.
            EXPECT_EQ(c.error, "");
            EXPECT_EQ(out.stdout_bytes.size(), c.out);
            EXPECT_EQ(out.stderr_bytes.size(), c.err);
            EXPECT_EQ(out.status, c.status);
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), c.error);
        }
    }
    set_message_language(0);
    EXPECT_EQ(testing_support::error_of([] { run_bounded_process(sh("sleep 30"), 100ms, 10); }),
              "Program zewnętrzny przekroczył limit czasu.");
}

TEST(BoundedProcess, ArgumentsReachTheProgramUnchanged) {
    const std::vector<std::string> args{"%s|\n", "two words", "it's", "\"quoted\"", "$HOME", "*", ""};
    // printf repeats its format while arguments remain, so each of the six after the format gets
    // its own line, and the empty last one shows as a bare "|".
    const BoundedOutput out = run_bounded_process({"/usr/bin/printf", args, true}, 10s, 1000);
    EXPECT_EQ(out.stdout_bytes, "two words|\nit's|\n\"quoted\"|\n$HOME|\n*|\n|\n");
}

TEST(BoundedProcess, AProgramPastItsDeadlineIsGoneWhenTheCallReturns) {
    // The test's own process id keeps runs side by side from sharing the file.
    const auto file = std::filesystem::temp_directory_path() / ("korvale-bounded-" + std::to_string(::getpid()));
    // The shell writes its own id before it sleeps, which lets the test look for that process
    // afterwards.
    EXPECT_ANY_THROW(
        run_bounded_process(sh("trap '' TERM; echo $$ > " + file.string() + "; sleep 30; sleep 30"), 300ms, 100));
    std::ifstream in(file);
    pid_t pid = 0;
    in >> pid;
    // Removed before the assertions, so a failure leaves no file behind.
    std::filesystem::remove(file);
    // Must come before the kill: an unreadable file leaves pid at 0, and kill(0, 0) addresses the
    // test's own process group and succeeds.
    ASSERT_GT(pid, 0);
    EXPECT_NE(::kill(pid, 0), 0);  // reaped, not a zombie
}

}  // namespace
}  // namespace korvale::bounded_process
