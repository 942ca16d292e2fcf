// HostFacts: values of this machine read independently of the runtime, for
// tests that check what the runtime reports (shell tools and plain file
// parsing, not the runtime's own readers).
#pragma once

#include <cstdint>
#include <string>

namespace vesk::test {

// Standard output of a shell command, trailing line feeds removed.
std::string CommandOutput(const std::string& command);
// A "Key:   1234 kB" line of /proc/meminfo, in kB; -1 when missing.
std::int64_t MemInfoKb(const std::string& key);
// `getconf _NPROCESSORS_ONLN`.
int OnlineProcessors();

}  // namespace vesk::test
