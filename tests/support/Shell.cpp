/*
 * Runs shell commands in three ways: through popen to capture output, through fork and wait4 to
 * measure memory, and through system when only success matters. Callers build the command text
 * themselves and pass variable parts through ShellQuote. BinaryFolder and VeskToolPath locate the
 * programs to run.
 */
#include "tests/support/Shell.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace vesk::test {

CommandResult RunCommand(const std::string& command, bool mergeStderr) {
    // The parentheses make the redirection cover a compound command: for "a; b" without them only
    // b's stderr would be merged.
    const std::string full = mergeStderr ? "(" + command + ") 2>&1" : command;
    FILE* pipe = ::popen(full.c_str(), "r");
    if (pipe == nullptr) {
        throw std::runtime_error("popen failed: " + command);
    }
    CommandResult result;
    std::array<char, 4096> chunk{};
    std::size_t n = 0;
    // Reads to end of file before pclose, so the command cannot stall on a full pipe.
    while ((n = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0) {
        result.output.append(chunk.data(), n);
    }
    const int status = ::pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

MeasuredRun RunCommandMeasured(const std::string& command) {
    // With exec the command replaces the shell, so the usage wait4 reports is the command's own.
    const std::string script = "exec " + command;
    const pid_t pid = ::fork();
    if (pid < 0) {
        throw std::runtime_error("fork failed: " + command);
    }
    if (pid == 0) {
        ::execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    struct rusage usage {};
    // Repeats the wait when a signal interrupts it.
    while (::wait4(pid, &status, 0, &usage) < 0) {
    }
    // Linux gives ru_maxrss in KiB, so no conversion is needed.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, usage.ru_maxrss};
}

void RunChecked(const std::string& command) {
    const int status = std::system(command.c_str());
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error("command failed: " + command);
    }
}

std::string ShellQuote(std::string_view text) {
    std::string quoted = "'";
    // A quote closes the word, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
    for (const char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted.push_back(c);
        }
    }
    quoted.push_back('\'');
    return quoted;
}

std::filesystem::path BinaryFolder() {
    // The environment variable wins over the folder compiled in.
    const char* dir = std::getenv("VESK_TEST_BINARY_DIR");
    return std::filesystem::path(dir != nullptr ? dir : VESK_BINARY_DIR) / "bin";
}

std::string VeskToolPath() {
    return (BinaryFolder() / "vesk").string();
}

}  // namespace vesk::test
