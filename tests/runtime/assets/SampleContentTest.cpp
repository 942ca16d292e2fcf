// The sample content as this build ships it (<build>/shipped/art, made by
// `vesk bundle build` during the build): the launcher's window template
// opens with every element the progress window looks up.
#include <gtest/gtest.h>

#include "runtime/assets/AssetArchive.h"
#include "runtime/assets/DependencyManifest.h"
#include "runtime/assets/TemplateAsset.h"
#include "runtime/ui/Button.h"
#include "runtime/ui/Slider.h"
#include "runtime/ui/Text.h"
#include "tests/fixtures/EngineFixture.h"

namespace vesk::test {
namespace {

// Opens the art archives made by the build itself and checks that the launcher's window can be
// created from them. The manifest archive comes first and must name the common package as the
// window's only dependency; then the window template is loaded, instantiated and searched for its
// elements by path. A renamed or removed element in the sample content fails here.
class SampleContentTest : public EngineFixture {
protected:
    static std::string Art(const std::string& file) {
        return std::string(VESK_BINARY_DIR) + "/shipped/art/" + file;
    }
};

// Finds a descendant by a path of names separated by slashes, one level per segment, and gives
// null as soon as a segment has no match.
rt::GameObject* Child(rt::GameObject& root, const std::string& path) {
    rt::GameObject* at = &root;
    std::size_t start = 0;
    while (at != nullptr && start <= path.size()) {
        // For "Dialog/TitleText" the first end is 6 and the next start 7. No slash follows, so min
        // turns npos into the size 16, and start becomes 17, which ends the loop.
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string name = path.substr(start, end - start);
        rt::GameObject* next = nullptr;
        // The loop does not stop at a match, so among children of the same name the last one is
        // taken.
        for (rt::Transform* child : at->transform().children()) {
            if (child->gameObject().name() == name) {
                next = &child->gameObject();
            }
        }
        at = next;
        start = end + 1;
    }
    return at;
}

TEST_F(SampleContentTest, PatchWindowTemplateHasTheWindowElements) {
    const auto manifestArchive = rt::AssetArchive::LoadFromFile(Art("assetbundle.bundle"), 17);
    ASSERT_NE(manifestArchive, nullptr);
    const auto manifest =
        rt::AssetCast<rt::DependencyManifest>(manifestArchive->LoadAsset(rt::kManifestAssetName));
    ASSERT_NE(manifest, nullptr);
    EXPECT_EQ(manifest->GetAllDependencies("package_ui_patch"),
              (std::vector<std::string>{"package_ui_common"}));

    const auto archive = rt::AssetArchive::LoadFromFile(Art("package_ui_patch.bundle"), 17);
    ASSERT_NE(archive, nullptr);
    const auto window = rt::AssetCast<rt::TemplateAsset>(
        archive->LoadAsset("Assets/UI/Prefab/package_ui_patch/ui_patch_window.prefab"));
    ASSERT_NE(window, nullptr);
    rt::GameObject* root = window->Instantiate();
    ASSERT_NE(root, nullptr);
    // A fatal check, because the next line dereferences the result.
    ASSERT_NE(Child(*root, "ProgressBar"), nullptr);
    EXPECT_NE(Child(*root, "ProgressBar")->GetComponent<rt::Slider>(), nullptr);
    for (const char* text : {"PercentText", "MessageText", "VersionText", "Dialog/TitleText",
                             "Dialog/ContentText", "Dialog/NoteText"}) {
        ASSERT_NE(Child(*root, text), nullptr) << text;
        EXPECT_NE(Child(*root, text)->GetComponent<rt::Text>(), nullptr) << text;
    }
    for (const char* button : {"Dialog/DismissButton", "Dialog/ConfirmButton"}) {
        ASSERT_NE(Child(*root, button), nullptr) << button;
        EXPECT_NE(Child(*root, button)->GetComponent<rt::Button>(), nullptr) << button;
    }
    // Loading and instantiating must not leave even a warning. The message calls front() only when
    // the check fails, and then there is at least one line.
    EXPECT_TRUE(m_console.Lines().empty()) << m_console.Lines().front().text;
}

}  // namespace
}  // namespace vesk::test
