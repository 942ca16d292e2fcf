// ResourceFixture: an engine fixture with the art folders of the shipped and
// the writable data folder, archives written by the engine's own archive
// writer (the code `vesk bundle` uses), the dependency manifest, logging on,
// and asynchronous engine operations that complete at a fixed frame, so a
// test knows in which frame an opening or a read ends.
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "framework/platform/GlobalTools.h"
#include "framework/resource/ResourceManagerBasic.h"
#include "framework/util/LogUtils.h"
#include "runtime/Engine.h"
#include "runtime/assets/AssetArchiveWriter.h"
#include "runtime/assets/AssetSystem.h"
#include "runtime/assets/DependencyManifest.h"
#include "tests/fixtures/EngineFixture.h"

namespace Engine::Framework::test {

// Frames until an asynchronous engine operation completes.
inline constexpr int kCompletionFrames = 2;

class ResourceFixture : public vesk::test::EngineFixture {
protected:
    using Entries = std::map<std::string, std::string>;

    void SetUp() override {
        EngineFixture::SetUp();
        GlobalTools::bIsOpenDebugLog = true;
        LogUtils::Init(GlobalTools::bIsOpenDebugLog);
        engine().assets().SetCompletionFrames(kCompletionFrames);
    }

    std::filesystem::path ArtFolder(bool writable) const {
        return std::filesystem::path(writable ? m_writable : m_shipped) / "art";
    }

    // Writes art/<name>.bundle (with the 17-byte prefix) and returns its path.
    std::filesystem::path WriteArchive(const std::string& name, const Entries& entries,
                                       bool writable = false) {
        rt::AssetArchiveWriter writer;
        for (const auto& [entry, content] : entries) {
            writer.Add(entry, std::vector<std::uint8_t>(content.begin(), content.end()));
        }
        return WriteFile(ArtFolder(writable) / (name + ".bundle"), writer.Build(true));
    }

    // Writes art/assetbundle.bundle holding the dependency lists.
    std::filesystem::path WriteManifest(const rt::DependencyManifest::Graph& graph,
                                        bool writable = false) {
        const std::string text = rt::DependencyManifest::Serialize(graph);
        return WriteArchive("assetbundle", {{std::string(rt::kManifestAssetName), text}}, writable);
    }

    static std::filesystem::path WriteFile(const std::filesystem::path& path,
                                           const std::vector<std::uint8_t>& bytes) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    // A template with one root object of that name.
    static std::string Template(const std::string& name) {
        return R"({"name":")" + name + R"(","components":[],"children":[]})";
    }

    void Frames(int n) { Step(std::chrono::microseconds(16'667), n); }

    // The manager's record of the path, or none.
    static std::shared_ptr<ResourceInfo> Info(const std::string& path) {
        const auto& records = ResourceManagerBasic::Instance().DictResource();
        const auto it = records.find(path);
        return it == records.end() ? nullptr : it->second;
    }
    static void LoadSync(const std::string& path,
                         E_ResourcePersistType type = E_ResourcePersistType::AutoRelease) {
        ResourceManagerBasic::Instance().LoadResource(path, nullptr, E_LoadPRI::Default, type, true,
                                                      false);
    }
    // Runs frames (the engine's asset and routine passes), each followed by
    // the manager's update, as the application controller does.
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) {
            Frames(1);
            ResourceManagerBasic::Instance().Update(0.016f);
        }
    }
};

}  // namespace Engine::Framework::test
