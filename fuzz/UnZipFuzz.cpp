// Unpacks arbitrary bytes as a zip archive held in memory into a scratch
// folder. UnZip must fail cleanly or succeed, and whatever the archive says,
// nothing may appear beside the target folder.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "framework/data/ZipTools.h"
#include "runtime/Engine.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

fs::path g_root;    // scratch root; holds only "target"
fs::path g_target;  // where entries are unpacked

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    // Removed with everything in it when the fuzzer exits.
    static const vesk::test::TempDir scratch;
    g_root = scratch.path();
    g_target = g_root / "target";
    rt::Engine::Get().console().SetEnabled(false);  // every rejected input logs a line
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fs::create_directories(g_target);
    (void)Engine::Framework::ZipTools::UnZip(std::span(data, size), g_target.string(), "fuzz", true,
                                             true);
    for (const fs::directory_entry& entry : fs::directory_iterator(g_root)) {
        if (entry.path() != g_target) {
            __builtin_trap();  // an entry escaped the target folder
        }
    }
    std::error_code ec;
    fs::remove_all(g_target, ec);
    return 0;
}
