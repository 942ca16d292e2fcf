// Opens arbitrary bytes as an asset archive file, both raw (offset 0) and
// prefixed (offset 17; the fuzzer's bytes then get a correct prefix about
// half of the time, so the zip reader behind the CRC check is reached), and
// reads every entry it offers. Opening and reading must fail cleanly or
// succeed; entry names that pass must be safe content names.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/Engine.h"
#include "runtime/assets/ArchivePrefix.h"
#include "runtime/assets/AssetArchive.h"
#include "runtime/assets/ContentName.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

fs::path g_file;

void WriteFile(const std::vector<std::uint8_t>& bytes) {
    std::FILE* f = std::fopen(g_file.c_str(), "wb");
    if (f == nullptr) {
        __builtin_trap();
    }
    if (!bytes.empty()) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
    }
    std::fclose(f);
}

void OpenAndReadAll(std::uint64_t offset) {
    const rt::AssetArchivePtr archive = rt::AssetArchive::LoadFromFile(g_file.string(), offset);
    if (archive == nullptr) {
        return;
    }
    for (const std::string& name : archive->GetAllAssetNames()) {
        if (!rt::IsSafeContentName(name)) {
            __builtin_trap();  // an unsafe name got through
        }
        (void)archive->LoadAsset(name);
    }
    archive->Unload(true);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    // Removed with everything in it when the fuzzer exits.
    static const vesk::test::TempDir scratch;
    g_file = scratch.path() / "fuzz.bundle";
    rt::Engine::Get().console().SetEnabled(false);  // every rejected input logs a line
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> raw(data, data + size);
    WriteFile(raw);
    OpenAndReadAll(0);
    OpenAndReadAll(rt::kArchivePrefixSize);
    if (size > 0 && (data[0] & 1) != 0) {
        rt::ArchivePrefix prefix;
        prefix.payloadLength = size;
        prefix.crc32 = rt::ArchiveCrc32(raw);
        const auto head = rt::EncodeArchivePrefix(prefix);
        std::vector<std::uint8_t> prefixed(head.begin(), head.end());
        prefixed.insert(prefixed.end(), raw.begin(), raw.end());
        WriteFile(prefixed);
        OpenAndReadAll(rt::kArchivePrefixSize);
    }
    return 0;
}
