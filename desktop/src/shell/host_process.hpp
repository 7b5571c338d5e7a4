#pragma once
// The browser host as a whole process: the loopback host with the window's
// command table on the logbooks of the data folder, until SIGINT or SIGTERM
// (or, with test events, the end of standard input).

namespace korvale::shell {

// Prints the page URL on standard output once the host listens. With
// `test_events`, standard input carries test control lines, one each:
// "emit <event> <json>". Returns the process's exit code.
int run_browser_host(bool test_events);

}  // namespace korvale::shell
