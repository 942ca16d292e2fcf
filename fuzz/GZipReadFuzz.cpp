// Feeds arbitrary bytes to the length-prefixed gzip reader, in both read
// modes. It must fail cleanly (nullopt) or return a payload within the
// reader's bound, never crash or allocate without bound.
#include <cstdint>
#include <sstream>
#include <string>

#include "framework/data/GZip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using Engine::Framework::GZip;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (const bool useNoGC : {true, false}) {
        std::istringstream in(bytes);
        const auto result = GZip::Read(in, "fuzz input", useNoGC);
        if (result && result->size() > static_cast<std::size_t>(GZip::kMaxPayloadBytes) + 4) {
            __builtin_trap();
        }
    }
    return 0;
}
