/*
 * Keeps calling write and moves past the bytes each call accepted until none remain; a size of
 * zero returns true without calling it.
 */
#include "base/WriteAll.h"

#include <unistd.h>

#include <cerrno>

namespace rt {

bool WriteAll(int fd, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace rt
