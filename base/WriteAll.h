// WriteAll: writes every byte to a POSIX file descriptor, retrying after
// interruptions and short writes. Returns false on an error (errno is set by
// the failing write; a write that makes no progress counts as an error).
#pragma once

#include <cstddef>

namespace rt {

[[nodiscard]] bool WriteAll(int fd, const void* data, std::size_t size);

}  // namespace rt
