// Feeds arbitrary bytes to the package index reader and the resource mapping
// reader. Each must fail with PackFormatError or return what the bytes could
// hold (a count never exceeds the input size), never crash or allocate
// without bound. A parsed index must write back to bytes that parse again.
#include <cstdint>
#include <span>

#include "framework/data/HashCodeMappingInt.h"
#include "framework/data/PackBinary.h"
#include "framework/data/ResMappingFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace Engine::Framework;
    const std::span<const std::uint8_t> bytes(data, size);
    try {
        const HashCodeMappingInt index = HashCodeMappingInt::Parse(bytes);
        if (static_cast<std::size_t>(index.Count()) > size / 8 + 1) {
            __builtin_trap();
        }
        (void)HashCodeMappingInt::Parse(index.Serialize());
    } catch (const PackFormatError&) {
    }
    std::size_t listed = 0;
    try {
        (void)ResMappingFile::Read(bytes, [&](ResMappingPack&& pack) {
            listed += pack.hashes.size() + pack.names.size();
            (void)ResMappingFile::IsSafePackName(pack.name);
        });
    } catch (const PackFormatError&) {
    }
    if (listed > size) {
        __builtin_trap();
    }
    return 0;
}
