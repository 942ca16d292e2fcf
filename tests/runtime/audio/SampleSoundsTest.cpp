// The sample sounds as the build ships them: generated clips and their
// player templates in package_audio.bundle, instantiated into players.
#include <gtest/gtest.h>

#include <string>

#include "runtime/assets/AssetArchive.h"
#include "runtime/assets/TemplateAsset.h"
#include "runtime/audio/AudioSource.h"
#include "tests/fixtures/EngineFixture.h"

namespace {

// Loads package_audio.bundle from the build tree and checks that each of three sounds has a clip
// longer than 0.1 s and a template whose instance plays that clip.
class SampleSoundsTest : public vesk::test::EngineFixture {};

TEST_F(SampleSoundsTest, EveryTemplateInstantiatesAPlayerWithItsDecodedClip) {
    const auto archive = rt::AssetArchive::LoadFromFile(
        std::string(VESK_BINARY_DIR) + "/shipped/art/package_audio.bundle", 17);
    ASSERT_NE(archive, nullptr);
    for (const char* name : {"click", "chime", "music_title"}) {
        SCOPED_TRACE(name);
        // The clip and its template share a path up to the extension, for example click.wav and
        // click.prefab.
        const std::string base = std::string("Assets/Audio/package_audio/") + name;
        const auto clip = rt::AssetCast<rt::AudioClipAsset>(archive->LoadAsset(base + ".wav"));
        ASSERT_NE(clip, nullptr);
        ASSERT_NE(clip->clip(), nullptr);
        EXPECT_GT(clip->clip()->length(), 0.1f);
        const auto prefab = rt::AssetCast<rt::TemplateAsset>(archive->LoadAsset(base + ".prefab"));
        ASSERT_NE(prefab, nullptr);
        rt::GameObject* instance = prefab->Instantiate();
        ASSERT_NE(instance, nullptr);
        const auto* player = instance->GetComponent<rt::AudioSource>();
        ASSERT_NE(player, nullptr);
        // This compares pointers: the player must hold the very clip object the archive returned,
        // not an equal second one.
        EXPECT_EQ(player->clip(), clip->clip());
        // Play is not called in this test, so the template itself has to make the player start
        // when it is instantiated.
        EXPECT_TRUE(player->isPlaying());
    }
}

}  // namespace
