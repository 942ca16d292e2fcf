// Shell: runs an external tool (gzip, openssl, zip, unzip, md5sum, python3,
// the vesk tool) from a test or a benchmark and collects its exit code and output.
#pragma once

#include <concepts>
#include <filesystem>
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
// Runs `command` with /bin/sh, its output going where this process's goes;
// throws std::runtime_error unless it exits with 0.
void RunChecked(const std::string& command);
// The text quoted for /bin/sh: one word, whatever it holds (a ' included).
std::string ShellQuote(std::string_view text);
// A path, quoted as its text (a template, so a std::string still picks the above).
template <class Path>
requires std::same_as<Path, std::filesystem::path> std::string ShellQuote(const Path& path) {
    return ShellQuote(std::string_view(path.native()));
}
// The bin folder of this build (VESK_TEST_BINARY_DIR/bin when set): the
// programs and the support's helper programs.
std::filesystem::path BinaryFolder();
// The path of the vesk tool of this build.
std::string VeskToolPath();

}  // namespace vesk::test
