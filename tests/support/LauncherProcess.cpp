/*
 * Starts the launcher as a child with stdout and stderr on one pipe and gathers the output until
 * the pipe closes. Between reads it asks the stop condition and, the first time that holds, sends
 * the signal; it then goes on reading so that the last lines are kept. The child is reaped before
 * the result is returned.
 */
#include "tests/support/LauncherProcess.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace vesk::test {

LaunchRun RunLauncher(const std::vector<std::string>& args, const std::string& trigger,
                      int signal) {
    // An empty string is found in any output and would fire at once, so it becomes an empty
    // condition, which never fires.
    if (trigger.empty()) {
        return RunLauncher(args, StopCondition(), signal);
    }
    return RunLauncher(
        args,
        [&trigger](const std::string& output) { return output.find(trigger) != std::string::npos; },
        signal);
}

LaunchRun RunLauncher(const std::vector<std::string>& args, const StopCondition& stopWhen,
                      int signal) {
    int fds[2];
    if (pipe(fds) != 0) {
        return {};
    }
    const std::string program = std::string(VESK_BINARY_DIR) + "/bin/vesk-launcher";
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    // A launch that does not test the window shows log lines, so it never
    // waits for a person at a window or a terminal.
    static const std::string kWindowFlag = "--window";
    static const std::string kNoWindow = "none";
    if (std::find(args.begin(), args.end(), kWindowFlag) == args.end()) {
        argv.push_back(const_cast<char*>(kWindowFlag.c_str()));
        argv.push_back(const_cast<char*>(kNoWindow.c_str()));
    }
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        dup2(fds[1], STDERR_FILENO);
        close(fds[0]);
        close(fds[1]);
        execv(program.c_str(), argv.data());
        // Reached only when execv fails; the parent then sees exit code 127.
        _exit(127);
    }
    // While the parent held a write end, read would never report the end of the output.
    close(fds[1]);
    LaunchRun run;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    bool guardFired = false;
    char buffer[4096];
    while (true) {
        pollfd p{fds[0], POLLIN, 0};
        // The 200 ms limit lets the checks below run even when the child is silent.
        if (poll(&p, 1, 200) > 0) {
            const ssize_t n = read(fds[0], buffer, sizeof buffer);
            if (n <= 0) {
                break;
            }
            run.output.append(buffer, static_cast<std::size_t>(n));
        }
        if (!run.signalled && stopWhen && stopWhen(run.output)) {
            kill(pid, signal);
            run.signalled = true;
        }
        if (!guardFired && std::chrono::steady_clock::now() > giveUp) {
            kill(pid, SIGKILL);
            guardFired = true;
        }
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace vesk::test
