// UniqueFd: a POSIX file descriptor owned by exactly one object and closed
// when it goes. Move-only; a moved-from or default UniqueFd holds -1.
//
// Thread rule: one owner at a time; not synchronised.
#pragma once

#include <unistd.h>

#include <utility>

namespace rt {

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : m_fd(fd) {}
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    UniqueFd(UniqueFd&& other) noexcept : m_fd(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            (void)Close();  // a late close error of the replaced descriptor has no reader
            m_fd = other.release();
        }
        return *this;
    }
    ~UniqueFd() { (void)Close(); }

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    // Gives the descriptor up without closing it; the caller owns it then.
    [[nodiscard]] int release() { return std::exchange(m_fd, -1); }
    // Closes now; false when close reported an error (for written files,
    // a late write error). Closing an empty descriptor succeeds.
    [[nodiscard]] bool Close() {
        const int fd = std::exchange(m_fd, -1);
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int m_fd = -1;
};

}  // namespace rt
