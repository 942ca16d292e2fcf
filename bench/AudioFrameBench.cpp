// A frame with 30 live audio records against the same frame with none, in
// the same run: music fading in, 14 looping effects and 15 one-shot effects
// whose auto-release timers run, all attached to pooled instances of
// templates read from a real archive, with the null device. Prints the cost
// per frame of both, the ratio, and the allocations of the measured frames,
// which must be 0. Rounds alternate; each side keeps its best.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/CountingAllocator.h"
#include "bench/FileBenchSupport.h"
#include "framework/audio/AudioManager.h"
#include "framework/data/AESHelper.h"
#include "framework/resource/ResourceManagerBasic.h"
#include "runtime/Engine.h"
#include "runtime/assets/AssetArchiveWriter.h"
#include "runtime/assets/DependencyManifest.h"

namespace {

namespace fs = std::filesystem;
using Engine::Framework::AudioManager;
using Engine::Framework::E_AudioType;
using Engine::Framework::ResourceManagerBasic;
using Clock = std::chrono::steady_clock;

constexpr int kFrames = 120;
constexpr int kRounds = 5;
const std::string kDir = "Assets/Audio/package_audio/";

// 16-bit mono silence at 1000 Hz.
std::vector<std::uint8_t> Wav(int frames) {
    std::vector<std::uint8_t> b;
    const auto put = [&b](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        }
    };
    const std::uint32_t data = static_cast<std::uint32_t>(frames) * 2;
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    put(36 + data, 4);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put(16, 4), put(1, 2), put(1, 2), put(1000, 4), put(2000, 4), put(2, 2), put(16, 2);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    put(data, 4);
    b.resize(b.size() + data, 0);
    return b;
}

void WriteFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

void WriteContent(const fs::path& shipped, const fs::path& writable) {
    rt::AssetArchiveWriter archive;
    nlohmann::json rows = nlohmann::json::array();
    int id = 1;
    for (const char* name : {"effect", "loop", "music"}) {
        archive.Add(kDir + name + ".wav", Wav(20000));  // 20 s: nothing ends while measured
        const std::string prefab =
            nlohmann::json{
                {"name", name},
                {"components",
                 {{{"type", "rt.AudioSource"}, {"fields", {{"clip", kDir + name + ".wav"}}}}}}}
                .dump();
        archive.Add(kDir + name + ".prefab",
                    std::vector<std::uint8_t>(prefab.begin(), prefab.end()));
        rows.push_back({{"Id", id++}, {"ResPath", kDir + name + ".prefab"}});
    }
    WriteFile(shipped / "art" / "package_audio.bundle", archive.Build(true));
    rt::AssetArchiveWriter manifest;
    const std::string graph = rt::DependencyManifest::Serialize({{"package_audio", {}}});
    manifest.Add(std::string(rt::kManifestAssetName),
                 std::vector<std::uint8_t>(graph.begin(), graph.end()));
    WriteFile(shipped / "art" / "assetbundle.bundle", manifest.Build(true));
    auto& aes = Engine::Framework::AESHelper::Instance();
    aes.SetKey("audio bench key");
    const auto table = [&](const std::string& file, const nlohmann::json& records) {
        const std::string text = records.dump();
        WriteFile(
            writable / "data" / file,
            aes.EncryptBytes({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}));
    };
    table("IdArray.json", {{{"Id", 1}, {"TableType", 117}, {"StartId", 1}, {"EndId", 100}}});
    table("ResourceData_1_100.json", rows);
}

void Frame() {
    rt::Engine::Get().loop().Step(std::chrono::microseconds(16'667), 1);
    ResourceManagerBasic::Instance().Update(0.016667f);
}

double MicrosPerFrame() {
    const auto start = Clock::now();
    for (int i = 0; i < kFrames; ++i) {
        Frame();
    }
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / kFrames;
}

}  // namespace

int main() {
    vesk::test::TempDir root;
    rt::Engine& engine = rt::Engine::Get();
    engine.clock().SetManual(true);
    rt::Application& app = engine.application();
    app.streamingAssetsPath = (root.path() / "shipped").string();
    app.persistentDataPath = (root.path() / "writable").string();
    app.dataPath = (root.path() / "appdata").string();
    fs::create_directories(app.dataPath);
    WriteContent(app.streamingAssetsPath, app.persistentDataPath);

    AudioManager& audio = AudioManager::Instance();
    audio.SetSoundSwitch(true);
    audio.SetBGMSwitch(true);
    for (int i = 0; i < 3; ++i) {
        Frame();
    }
    double bestEmpty = 1e300;
    double bestAudio = 1e300;
    std::uint64_t allocations = 0;
    std::size_t records = 0;
    // Round 0 warms up: the first fade to end in the process fills the
    // timed callbacks' finish lists once; it is not measured.
    for (int round = 0; round <= kRounds; ++round) {
        const double empty = MicrosPerFrame();
        audio.PlayBGM(3);
        for (int i = 0; i < 14; ++i) {
            audio.PlayOneShot(2, static_cast<int>(E_AudioType::LoopEffect));
        }
        for (int i = 0; i < 15; ++i) {
            audio.PlayOneShot(1, static_cast<int>(E_AudioType::Effect));
        }
        // The music arrives asynchronously (the archive read runs on the I/O
        // thread); then one frame more, in which its fade-in runs first.
        for (int i = 0; i < 5000 && !audio.IsPlayBGM(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            Frame();
        }
        Frame();
        records = static_cast<std::size_t>(
            std::count_if(audio.Cache().begin(), audio.Cache().end(),
                          [](const auto& info) { return info->IsLoaded() && info->Source; }));
        vesk::bench::AllocationScope scope;
        const double withAudio = MicrosPerFrame();
        if (round > 0) {
            bestEmpty = std::min(bestEmpty, empty);
            bestAudio = std::min(bestAudio, withAudio);
            allocations = std::max(allocations, scope.Count());
        }
        audio.StopBGMForce();
        audio.Release();
        Frame();
    }
    std::printf("frame without audio records: %.2f us\n", bestEmpty);
    std::printf("frame with %zu live audio records (music fading in): %.2f us\n", records,
                bestAudio);
    std::printf("ratio: %.2f\n", bestAudio / bestEmpty);
    std::printf("allocations in %d frames with audio: %llu\n", kFrames,
                static_cast<unsigned long long>(allocations));
    return allocations == 0 && records == 30 ? 0 : 1;
}
