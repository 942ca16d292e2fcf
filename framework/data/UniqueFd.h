// UniqueFd: a POSIX file descriptor owned by one object and closed when it
// goes, for the file helpers that need open/fsync/rename directly.
#pragma once

#include <unistd.h>

namespace Engine::Framework {

class UniqueFd {
public:
    explicit UniqueFd(int fd) : m_fd(fd) {}
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { Close(); }

    int get() const { return m_fd; }
    // Closes now; false when close reported an error (for written files,
    // a late write error). Closing an empty descriptor succeeds.
    bool Close() {
        const int fd = m_fd;
        m_fd = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int m_fd;
};

}  // namespace Engine::Framework
