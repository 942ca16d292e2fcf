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
// The text quoted for /bin/sh.
std::string ShellQuote(std::string_view text);
// The path of the vesk tool of this build.
std::string VeskToolPath();

}  // namespace vesk::test
