#include "framework/data/ResMappingFile.h"

#include "base/RelativeName.h"

#include "framework/data/PackBinary.h"

namespace Engine::Framework {

namespace {
// Smallest pack record: an empty name (1 byte) and two zero counts.
constexpr std::size_t kMinPackRecord = 9;
}  // namespace

std::int32_t ResMappingFile::ReadCapacity(std::span<const std::uint8_t> bytes) {
    PackReader in(bytes);
    return in.ReadInt32();
}

std::int32_t ResMappingFile::Read(std::span<const std::uint8_t> bytes,
                                  const std::function<void(ResMappingPack&&)>& onPack) {
    PackReader in(bytes);
    (void)in.ReadInt32();  // capacity: a sizing hint only
    const std::size_t packs = in.ReadCount(kMinPackRecord);
    for (std::size_t p = 0; p < packs; ++p) {
        ResMappingPack pack;
        pack.name = in.ReadLeb128String();
        const std::size_t hashes = in.ReadCount(4);
        pack.hashes.reserve(hashes);
        for (std::size_t i = 0; i < hashes; ++i) {
            pack.hashes.push_back(in.ReadInt32());
        }
        const std::size_t names = in.ReadCount(1);
        pack.names.reserve(names);
        for (std::size_t i = 0; i < names; ++i) {
            pack.names.push_back(in.ReadLeb128String());
        }
        onPack(std::move(pack));
    }
    return in.ReadInt32();
}

std::vector<std::uint8_t> ResMappingFile::Write(const std::vector<ResMappingPack>& packs) {
    std::size_t capacity = 0;
    for (const ResMappingPack& pack : packs) {
        capacity += pack.hashes.size() + pack.names.size();
    }
    PackWriter out;
    out.WriteInt32(static_cast<std::int32_t>(capacity));
    out.WriteInt32(static_cast<std::int32_t>(packs.size()));
    for (const ResMappingPack& pack : packs) {
        out.WriteLeb128String(pack.name);
        out.WriteInt32(static_cast<std::int32_t>(pack.hashes.size()));
        for (std::int32_t h : pack.hashes) {
            out.WriteInt32(h);
        }
        out.WriteInt32(static_cast<std::int32_t>(pack.names.size()));
        for (const std::string& name : pack.names) {
            out.WriteLeb128String(name);
        }
    }
    out.WriteInt32(MAGIC_NUMBER);
    return out.Bytes();
}

bool ResMappingFile::IsSafePackName(std::string_view name) {
    static constexpr rt::RelativeNameRules kRules{.refuseColon = true};
    return rt::IsSafeRelativeName(name, kRules);
}

}  // namespace Engine::Framework
