// Whole runs on archives written by the real `vesk bundle build`: content
// shipped with the application, then a patch delivered to the writable
// folder, read after the launcher's clear, release and manifest reload.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/resource/LoaderManagerBasic.h"
#include "framework/resource/ResourceManagerBasic.h"
#include "runtime/assets/TemplateAsset.h"
#include "tests/framework/resource/ResourceFixture.h"
#include "tests/support/Shell.h"

namespace Engine::Framework {
namespace {

using vesk::test::RunCommand;
using vesk::test::ShellQuote;
using vesk::test::VeskToolPath;

constexpr const char* kWindow = "Assets/UI/package_ui/win.prefab";
constexpr const char* kCredits = "Assets/Text/package_text/credits.txt";

class BundledContentTest : public test::ResourceFixture {
protected:
    // Sources of one content version; the window's image names the atlas,
    // so package_ui depends on package_common.
    std::filesystem::path WriteSources(const std::string& folder, const std::string& credits) {
        const std::filesystem::path src = m_root.path() / folder;
        m_root.Write(folder + "/" + kWindow,
                     R"({"name":"win","layer":5,"components":[{"type":"rt.UI.Image",)"
                     R"("fields":{"spriteName":"Assets/UI/package_common/atlas.json"}}]})");
        m_root.Write(folder + "/Assets/UI/package_common/atlas.json", R"({"sprites":[]})");
        m_root.Write(folder + "/" + kCredits, credits);
        return src;
    }
    void Build(const std::filesystem::path& src, const std::filesystem::path& out) {
        const auto result =
            RunCommand(VeskToolPath() + " bundle build " + ShellQuote(src.string()) + " " +
                           ShellQuote(out.string()),
                       true);
        ASSERT_EQ(result.exitCode, 0) << result.output;
    }
    rt::AssetPtr LoadSync(const std::string& path) {
        rt::AssetPtr got;
        ResourceManager::Instance().LoadResource(
            path, [&got](const std::string&, const rt::AssetPtr& obj) { got = obj; }, E_LoadPRI::UI,
            E_ResourcePersistType::PersistGame, true, false);
        return got;
    }
    static std::string Text(const rt::AssetPtr& asset) {
        const auto text = rt::AssetCast<rt::TextAsset>(asset);
        return text ? text->text() : std::string("<none>");
    }
};

TEST_F(BundledContentTest, ShippedContentThenAPatchReadAfterClearReleaseAndReload) {
    Build(WriteSources("v1", "credits v1"), ArtFolder(false));
    auto& engineAssets = engine().assets();

    const rt::AssetPtr window = LoadSync(kWindow);
    ASSERT_NE(rt::AssetCast<rt::TemplateAsset>(window), nullptr);
    EXPECT_TRUE(engineAssets.FindOpenArchive("package_common"));  // the dependency
    EXPECT_EQ(Text(LoadSync(kCredits)), "credits v1");
    rt::WeakRef<rt::GameObject> shown =
        ResourceManager::Instance().GetPooled(kWindow, E_PoolResourceTag::UI);
    ASSERT_TRUE(shown);

    // The patch: new sources built into the writable art folder.
    Build(WriteSources("v2", "credits v2"), ArtFolder(true));
    ResourceManager::Instance().ClearResource();
    LoaderManager::Instance().Release();
    LoaderManager::Instance().ReloadManifest();
    Frames(1);
    EXPECT_FALSE(shown);  // pooled instances went with their resource
    EXPECT_TRUE(engineAssets.OpenArchives().size() <= 1u);  // at most the manifest

    EXPECT_EQ(Text(LoadSync(kCredits)), "credits v2");
    ASSERT_NE(rt::AssetCast<rt::TemplateAsset>(LoadSync(kWindow)), nullptr);
    EXPECT_TRUE(engineAssets.FindOpenArchive("package_common"));
    const auto open = engineAssets.FindOpenArchive("package_text");
    ASSERT_NE(open, nullptr);
    EXPECT_NE(open->path().find("writable"), std::string::npos);
}

TEST_F(BundledContentTest, AsynchronousLoadsOfBuiltContentArriveFromLaterUpdates) {
    Build(WriteSources("v1", "credits v1"), ArtFolder(false));
    std::vector<std::string> got;
    for (const char* path : {kWindow, kCredits}) {
        ResourceManager::Instance().LoadResource(
            path, [&got](const std::string& p, const rt::AssetPtr& obj) {
                got.push_back(p + (obj ? " ok" : " none"));
            });
    }
    for (int frame = 0; frame < 30 && got.size() < 2; ++frame) {
        Frames(1);
        ResourceManager::Instance().Update(0.016f);
    }
    EXPECT_EQ(got, (std::vector<std::string>{std::string(kWindow) + " ok",
                                             std::string(kCredits) + " ok"}));
}

}  // namespace
}  // namespace Engine::Framework
