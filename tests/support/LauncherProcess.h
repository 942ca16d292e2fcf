// LauncherProcess: the real vesk-launcher of this build run as a child, its
// stdout and stderr read while it runs, so a test can react to a log line
// (end the run with a signal at a given moment of the launch) instead of
// waiting for wall-clock luck. Single-threaded: one call runs one child to
// its end.
#pragma once

#include <signal.h>

#include <functional>
#include <string>
#include <vector>

namespace vesk::test {

struct LaunchRun {
    int exitCode = -1;       // the exit code, or -1 when a signal ended the child
    bool signalled = false;  // `signal` was sent because the trigger showed up
    std::string output;      // stdout and stderr, interleaved as written
};

// Runs vesk-launcher with `args`. When `trigger` shows up in its output the
// child gets `signal` (SIGTERM asks it to stop, SIGKILL kills it on the
// spot). A real-time guard (120 s) kills a run that never ends, so a broken
// build fails instead of hanging; it is no timing check.
LaunchRun RunLauncher(const std::vector<std::string>& args, const std::string& trigger = {},
                      int signal = SIGTERM);
// The same, the signal sent once `stopWhen` (asked with the output so far
// whenever output arrives, and at least every 200 ms) returns true: a test
// can wait for a file the launcher writes, such as a growing download.
using StopCondition = std::function<bool(const std::string& output)>;
LaunchRun RunLauncher(const std::vector<std::string>& args, const StopCondition& stopWhen,
                      int signal);

}  // namespace vesk::test
