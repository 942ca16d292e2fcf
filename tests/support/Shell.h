// Shell: runs an external tool (gzip, openssl, zip, unzip, md5sum, python3,
// the vesk tool) from a test and collects its exit code and output.
#pragma once

#include <string>
#include <string_view>

namespace vesk::test {

struct CommandResult {
    int exitCode = -1;
    std::string output;  // stdout, and stderr when merged
};

// Runs `command` with /bin/sh. With mergeStderr, stderr joins the output.
CommandResult RunCommand(const std::string& command, bool mergeStderr = false);
// Runs `command` with /bin/sh as one process (the shell execs it) and
// reports its exit code and the peak resident memory it reached, in KiB:
// how memory bounds of the tools are checked without timing anything.
struct MeasuredRun {
    int exitCode = -1;  // -1 when it ended by a signal
    long peakKib = 0;
};
MeasuredRun RunCommandMeasured(const std::string& command);
// The text quoted for /bin/sh.
std::string ShellQuote(std::string_view text);
// The path of the vesk tool of this build.
std::string VeskToolPath();

}  // namespace vesk::test
