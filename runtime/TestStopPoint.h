// TestStopPoint: named points where a test build lets a test kill the
// process on the spot, so that what a power cut or a kill -9 leaves behind
// at exactly that instant can be launched again deterministically.
//
// In the test configuration a process started with the environment variable
// VESK_STOP_AT="<name>" kills itself with SIGKILL the first time it passes
// StopPoint("<name>"), and with VESK_STOP_AT="<name>@<n>" the n-th time
// (counting from 1). In every other configuration StopPoint does nothing.
//
// Thread rule: any thread.
#pragma once

#include <string_view>

namespace rt {

#if defined(VESK_CONFIG_TEST)
void StopPoint(std::string_view name);
#else
inline void StopPoint(std::string_view /*name*/) {}
#endif

}  // namespace rt
