// ChildProcess: a long-running tool (a vesk server command) started from a
// test, its stdout and stderr going to files the test reads while it runs.
// The destructor kills the child if it still runs.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vesk::test {

class ChildProcess {
public:
    // Starts argv[0] with the arguments; output files are made in `folder`
    // under the names "<name>.out" and "<name>.err".
    ChildProcess(std::vector<std::string> argv, const std::filesystem::path& folder,
                 const std::string& name);
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    enum class Stream { Out, Err };
    // Waits until the stream holds at least `lines` complete lines, or the
    // child ends; the lines so far. The wait is bounded only as a guard
    // against a hang (60 s), never as a timing check.
    std::vector<std::string> WaitForLines(std::size_t lines, Stream stream = Stream::Out) const;
    // SIGTERM; the exit code, or -1 when a signal ended it.
    int Stop();
    // After Stop: the peak resident memory the child reached, in KiB.
    long PeakKib() const { return m_peakKib; }
    // The running child's process id (for reading its /proc entries).
    pid_t pid() const { return m_pid; }
    std::string Stdout() const;
    std::string Stderr() const;

private:
    std::filesystem::path m_out;
    std::filesystem::path m_err;
    pid_t m_pid = -1;
    long m_peakKib = 0;
};

}  // namespace vesk::test
