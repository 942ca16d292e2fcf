// Helpers of the file and crypto benchmarks: generated content, wall-clock
// timing (median of runs) and disk figures; scratch folders and external
// tools come from the support library (tests/support). Benchmark data is
// made at run time, never committed.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "runtime/Engine.h"
#include "tests/support/TempDir.h"

namespace vesk::bench {

// The engine on its manual clock with a silent console and its shipped,
// writable and application data folders below `scratch`.
inline rt::Engine& ScratchEngine(const vesk::test::TempDir& scratch) {
    rt::Engine& engine = rt::Engine::Get();
    engine.clock().SetManual(true);
    engine.console().SetEnabled(false);
    engine.application().streamingAssetsPath = (scratch.path() / "shipped").string();
    engine.application().persistentDataPath = (scratch.path() / "writable").string();
    engine.application().dataPath = (scratch.path() / "appdata").string();
    return engine;
}

inline std::vector<std::uint8_t> RandomBytes(std::size_t size, std::mt19937_64& rng) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i + 8 <= size; i += 8) {
        const std::uint64_t v = rng();
        std::copy_n(reinterpret_cast<const std::uint8_t*>(&v), 8, bytes.data() + i);
    }
    for (std::size_t i = size / 8 * 8; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>(rng());
    }
    return bytes;
}

// Compressible text: words from a small vocabulary.
inline std::vector<std::uint8_t> TextBytes(std::size_t size, std::mt19937_64& rng) {
    static const char* const kWords[] = {"tile ",  "block ",  "score ",  "combo ",
                                         "level ", "board\n", "gem ",    "round ",
                                         "clear ", "stage ",  "revive ", "target\n"};
    std::vector<std::uint8_t> bytes;
    bytes.reserve(size + 8);
    while (bytes.size() < size) {
        const char* w = kWords[rng() % std::size(kWords)];
        bytes.insert(bytes.end(), w, w + std::char_traits<char>::length(w));
    }
    bytes.resize(size);
    return bytes;
}

inline void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Median wall time of `runs` calls, in seconds; `before` runs untimed ahead of each.
inline double MedianSeconds(int runs, const std::function<void()>& body,
                            const std::function<void()>& before = {}) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        if (before) {
            before();
        }
        const auto start = std::chrono::steady_clock::now();
        body();
        times.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// write_bytes minus cancelled_write_bytes of /proc/<process>/io: what the
// process has sent (or will send) to the disk so far.
inline std::int64_t BytesWritten(const std::string& process = "self") {
    std::ifstream io("/proc/" + process + "/io");
    std::int64_t written = 0;
    std::int64_t cancelled = 0;
    std::string key;
    std::int64_t value = 0;
    while (io >> key >> value) {
        written = key == "write_bytes:" ? value : written;
        cancelled = key == "cancelled_write_bytes:" ? value : cancelled;
    }
    return written - cancelled;
}

inline unsigned Cores() {
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace vesk::bench
