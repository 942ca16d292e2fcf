// AudioManager on real archives (templates carrying an audio player, WAV
// clips written by Python), the resource table and the effect pool, on the
// manual clock with the null audio device.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "framework/audio/AudioManager.h"
#include "framework/core/TimeCallBack.h"
#include "framework/data/AESHelper.h"
#include "framework/resource/PoolFactory.h"
#include "runtime/audio/AudioSystem.h"
#include "tests/framework/audio/AudioFixture.h"
#include "tests/support/BundleMaker.h"
#include "tests/support/DataTableFiles.h"

namespace Engine::Framework {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// These ids are rows of the table that SetUp writes. The time checks below are counted from the
// lengths of silence that SetUp stores for each clip.
constexpr int kClick = 1;   // 1.2 s effect
constexpr int kLoop = 2;    // 1 s effect, loops when asked
constexpr int kMusicA = 3;  // 10 s music
constexpr int kMusicB = 4;
// Its row points at click.wav, which is in the archive as a clip, so the path resolves but yields
// no object template.
constexpr int kNotATemplate = 5;
constexpr int kMissingAsset = 6;
// Inside the table's range of 1 to 100 but without a row, so the lookup itself fails.
constexpr int kUnknownId = 99;

const std::string& kDir = test::kAudioDir;

class AudioManagerTest : public test::AudioFixture {
protected:
    void SetUp() override {
        AudioFixture::SetUp();
        WriteResourceTable({{kClick, "click.prefab"},
                            {kLoop, "hum.prefab"},
                            {kMusicA, "music_a.prefab"},
                            {kMusicB, "music_b.prefab"},
                            {kNotATemplate, "click.wav"},
                            {kMissingAsset, "gone.prefab"}});
        WriteManifest({{"package_audio", {}}});
        WriteArchive("package_audio", {{kDir + "click.wav", Silence(1.2f)},
                                       {kDir + "hum.wav", Silence(1.0f)},
                                       {kDir + "music_a.wav", Silence(10.0f)},
                                       {kDir + "music_b.wav", Silence(10.0f)},
                                       {kDir + "click.prefab", Player("click")},
                                       {kDir + "hum.prefab", Player("hum")},
                                       {kDir + "music_a.prefab", Player("music_a")},
                                       {kDir + "music_b.prefab", Player("music_b")}});
        // The manager is a singleton and plays nothing while a switch is off, so both go on here;
        // a test of the silent state has to turn them off again.
        audio().SetSoundSwitch(true);
        audio().SetBGMSwitch(true);
    }

    // -1 means that the resource manager has no record of the file, which keeps that case apart
    // from 0, a known file that nothing holds.
    static int Refs(const std::string& file) {
        const auto info = Info(kDir + file);
        return info ? info->Ref() : -1;
    }
    // Needs attached music: call LoadMusic first, since CurAudioInfo is null before that.
    static float MusicVolume() { return audio().CurAudioInfo->Source->volume(); }
};

TEST_F(AudioManagerTest, NothingPlaysOrLoadsBeforeTheSwitchesAreOn) {
    audio().SetSoundSwitch(false);
    audio().SetBGMSwitch(false);
    EXPECT_FALSE(audio().Play(kClick, 0));
    audio().PlayOneShot(kClick, 0);
    audio().PlayBGM(kMusicA);
    Advance(10ms, 10);
    EXPECT_EQ(Info(kDir + "click.prefab"), nullptr);
    EXPECT_EQ(Info(kDir + "music_a.prefab"), nullptr);
    EXPECT_FALSE(audio().IsPlayBGM());
    EXPECT_TRUE(audio().Cache().empty());
}

TEST_F(AudioManagerTest, AOneShotPlaysAndReleasesItselfHalfASecondAfterItsClip) {
    int loaded = 0;
    // The callback fires inside this call: loaded is 1 before a frame has run, so this effect,
    // unlike music, is loaded synchronously.
    audio().PlayOneShotVolume(
        kClick, 0, [&] { ++loaded; }, 0.3f, 7);
    ASSERT_EQ(loaded, 1);
    const auto info = audio().Cache().at(0);
    EXPECT_TRUE(info->IsLoaded());
    EXPECT_EQ(info->Index, AudioInfo::AutoIndex);
    EXPECT_FLOAT_EQ(info->Volume, 0.3f);
    rt::AudioSource* source = info->Source.Get();
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_FLOAT_EQ(source->volume(), 0.9f);  // the template's until SetSoundVolume
    EXPECT_FLOAT_EQ(source->clip()->length(), 1.2f);
    EXPECT_EQ(Refs("click.prefab"), 1);
    // The release is due at 1.2 s + 0.5 s = 1.7 s, so 1699 ms is the last step before it and the
    // next millisecond frees the record.
    Advance(1699ms);
    EXPECT_FALSE(info->IsFree());
    EXPECT_FALSE(source->isPlaying());  // the clip itself ended at 1.2 s
    Advance(1ms);
    EXPECT_TRUE(info->IsFree());
    EXPECT_EQ(info->EAudioType, E_AudioType::None);
    // The release drops the reference on the template but keeps the instance, which goes back to
    // the pool as its one despawned object.
    EXPECT_EQ(Refs("click.prefab"), 0);
    EXPECT_EQ(PoolFactory::PoolEffect().prefabPools().at(0)->despawnedCount(), 1u);
    // The next sound reuses the record and the pooled instance.
    audio().PlayOneShot(kClick, 0);
    EXPECT_EQ(audio().Cache().size(), 1u);
    EXPECT_EQ(PoolFactory::PoolEffect().prefabPools().at(0)->despawnedCount(), 0u);
}

TEST_F(AudioManagerTest, ALoopingOneShotLoopsUntilItsGroupIsReleased) {
    // Group 3 holds the loop and the sound behind kept, group 4 a plain click. The loop goes with
    // its group because it was started without a handle, while PlayVolume leaves the release to
    // its caller.
    audio().PlayOneShotVolume(kLoop, static_cast<int>(E_AudioType::LoopEffect), {}, 1.0f, 3);
    audio().PlayOneShotVolume(kClick, 0, {}, 1.0f, 4);
    const AudioInfoRef kept = audio().PlayVolume(kClick, 0, {}, 1.0f, 3);
    const auto loop = audio().Cache().at(0);
    // Ten frames of 500 ms make 5 s, five whole passes of the 1 s clip, so the position is back at
    // 0.
    Advance(500ms, 10);
    ASSERT_TRUE(loop->Source);
    EXPECT_TRUE(loop->Source->isPlaying());
    EXPECT_NEAR(loop->Source->time(), 0.0f, 1e-3f);
    audio().ReleaseAudioGroup(3);
    EXPECT_TRUE(loop->IsFree());
    EXPECT_TRUE(kept);  // not auto-released: no group reaches it
    kept.Release();
}

TEST_F(AudioManagerTest, MusicFadesInOverTwoSecondsAtExactVolumes) {
    audio().SetBGMVolume(0.8f);
    int loaded = 0;
    audio().PlayBGM(kMusicA, [&] { ++loaded; });
    EXPECT_FALSE(audio().IsPlayBGM());  // asynchronous: not current until attached
    LoadMusic();
    EXPECT_EQ(loaded, 1);
    rt::AudioSource& music = *audio().CurAudioInfo->Source.Get();
    EXPECT_TRUE(music.loop());
    EXPECT_TRUE(music.ignoreListenerVolume());
    EXPECT_FLOAT_EQ(MusicVolume(), 0.0f);
    for (const float want : {0.2f, 0.4f, 0.6f}) {  // 0.8 × (1 − 0.5 × r), r = 1.5, 1.0, 0.5
        Advance(500ms);
        EXPECT_NEAR(MusicVolume(), want, 1e-4f);
    }
    Advance(500ms);
    EXPECT_FLOAT_EQ(MusicVolume(), 0.8f);
    EXPECT_FALSE(audio().FadeInCallBackInfo());
    audio().PlayBGM(kMusicA);  // the same id: nothing
    Advance(10ms, 5);
    EXPECT_EQ(audio().Cache().size(), 1u);
}

TEST_F(AudioManagerTest, SwitchingMusicCrossFades) {
    audio().PlayBGM(kMusicA);
    LoadMusic();
    Advance(2100ms);
    const auto a = audio().CurAudioInfo;
    int ended = 0;
    // The outgoing track leaves CurAudioInfo at once and lives on in FadeOutAudioInfo, which frees
    // the current place for the next track while the old one still sounds.
    audio().StopBGM(true, [&] { ++ended; });
    EXPECT_FALSE(audio().IsPlayBGM());
    EXPECT_EQ(audio().FadeOutAudioInfo, a);
    audio().StopBGM(true);  // no current music: nothing
    EXPECT_EQ(audio().FadeOutAudioInfo, a);
    audio().PlayBGM(kMusicB);
    Advance(500ms);  // fade-out at r = 1.5: 1 × 1.5 × 0.5
    EXPECT_NEAR(a->Source->volume(), 0.75f, 1e-4f);
    LoadMusic();
    const auto b = audio().CurAudioInfo;
    EXPECT_EQ(b->SourceId, kMusicB);
    Advance(500ms);  // r = 1.0 less the few 1 ms frames the load took
    EXPECT_NEAR(a->Source->volume(), 0.5f, 5e-3f);
    EXPECT_GT(b->Source->volume(), 0.0f);
    // Together with the two steps of 500 ms this passes 2 s, the end of the fade-out; the track is
    // freed and its callback runs once.
    Advance(1100ms);
    EXPECT_TRUE(a->IsFree());
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(audio().FadeOutAudioInfo, nullptr);
    Advance(2000ms);
    EXPECT_FLOAT_EQ(b->Source->volume(), 1.0f);
}

TEST_F(AudioManagerTest, StopDuringAFadeOutReleasesAtOnceAndForceStopsEverything) {
    audio().PlayBGM(kMusicA);
    LoadMusic();
    audio().StopBGM(true);
    audio().PlayBGM(kMusicB);
    LoadMusic();
    const auto b = audio().CurAudioInfo;
    int ended = 0;
    audio().StopBGM(true, [&] { ++ended; });  // a fade-out already runs
    // There is one place for an outgoing track and the first track holds it, so this one is
    // released without a fade and its callback is dropped: ended is still 0 at the end.
    EXPECT_TRUE(b->IsFree());
    EXPECT_FALSE(audio().IsPlayBGM());
    audio().StopBGMForce();
    EXPECT_EQ(audio().FadeOutAudioInfo, nullptr);
    EXPECT_FALSE(audio().FadeOutCallBackInfo());
    // Six frames of 500 ms make 3 s, more than the 2 s a fade-out lasts, so a callback that
    // survived the forced stop would have run by now.
    Advance(500ms, 6);
    EXPECT_EQ(ended, 0);
    for (const auto& info : audio().Cache()) {
        EXPECT_TRUE(info->IsFree());
    }
}

TEST_F(AudioManagerTest, PausedMusicKeepsItsPlaceAndEffectVolumeSparesTheMusic) {
    audio().PlayBGM(kMusicA);
    LoadMusic();
    Advance(2500ms);
    rt::AudioSource& music = *audio().CurAudioInfo->Source.Get();
    audio().PauseBGM();
    EXPECT_TRUE(audio().CurAudioInfo->IsPause());
    const float at = music.time();
    Advance(1000ms);
    EXPECT_FLOAT_EQ(music.time(), at);
    audio().ResumeBGM();
    Advance(1000ms);
    EXPECT_NEAR(music.time(), at + 1.0f, 1e-3f);

    const AudioInfoRef effect = audio().Play(kLoop, static_cast<int>(E_AudioType::LoopEffect));
    ASSERT_TRUE(effect);
    // Effect volume is applied as the listener volume of the audio system. Music ignores that
    // volume, so it stays audible at 1 while the effect falls silent.
    audio().SetSoundEffectVolume(0.0f);
    EXPECT_FLOAT_EQ(rt::AudioSystem::Get().listenerVolume(), 0.0f);
    EXPECT_FLOAT_EQ(effect->Source->audibleVolume(), 0.0f);
    EXPECT_FLOAT_EQ(music.audibleVolume(), 1.0f);
    effect->SetSoundVolume(0.5f);
    // The arguments are a speed and its lower and upper limits: 5 lies above 2, so the pitch
    // becomes 2.
    effect->SetPlaySpeed(5.0f, 0.5f, 2.0f);
    EXPECT_FLOAT_EQ(effect->Source->volume(), 0.5f);
    EXPECT_FLOAT_EQ(effect->Source->pitch(), 2.0f);
}

TEST_F(AudioManagerTest, TheThirtyFirstSoundLivesOutsideTheCache) {
    // Looping sounds do not end by themselves, so each one keeps its record and the 30 cache
    // places fill up.
    for (int i = 0; i < AudioManager::CACHE_AUDIOINFO_COUNT; ++i) {
        audio().PlayOneShotVolume(kLoop, static_cast<int>(E_AudioType::LoopEffect), {}, 1, 1);
    }
    EXPECT_EQ(audio().Cache().size(), 30u);
    audio().PlayOneShotVolume(kLoop, static_cast<int>(E_AudioType::LoopEffect), {}, 1, 1);
    EXPECT_EQ(audio().Cache().size(), 30u);
    EXPECT_EQ(Refs("hum.prefab"), 31);
    audio().ReleaseAudioGroup(1);
    EXPECT_EQ(Refs("hum.prefab"), 1);  // the one outside still plays
    EXPECT_EQ(PoolFactory::PoolEffect().prefabPools().at(0)->spawnedCount(), 1u);
}

TEST_F(AudioManagerTest, AFailedLoadGivesItsCachePlaceBack) {
    struct Case {
        int id;
        const char* line;
    };
    // A load fails here in three ways: no row for the id, a row whose file is not in the archive,
    // and an asset of the wrong kind. Each leaves its own line on the console.
    for (const Case& c : std::vector<Case>{
             {kUnknownId, "没有找到此资源 sourceId=99"},
             {kMissingAsset,
              "load audio failed !!!  resourcePath:Assets/Audio/package_audio/gone.prefab"},
             {kNotATemplate,
              "audio resource is not a scene object "
              "template:Assets/Audio/package_audio/click.wav"}}) {
        SCOPED_TRACE(c.id);
        m_console.Clear();
        int loaded = 0;
        const AudioInfoRef ref = audio().Play(c.id, 0, [&] { ++loaded; });
        EXPECT_TRUE(m_console.Contains(c.line));
        EXPECT_EQ(loaded, 0);
        EXPECT_FALSE(ref);
        EXPECT_EQ(audio().Cache().size(), 1u);
        EXPECT_TRUE(audio().Cache().at(0)->IsFree());
    }
    audio().PlayBGM(kMissingAsset);
    Advance(10ms, 10);
    EXPECT_TRUE(m_console.Contains("load BGM audio failed !!!  resourcePath:"));
    EXPECT_TRUE(audio().Cache().at(0)->IsFree());
}

TEST_F(AudioManagerTest, AReleaseIsHonouredOnce) {
    const AudioInfoRef first = audio().Play(kClick, 0);
    const AudioInfoRef second = audio().Play(kClick, 0);
    EXPECT_EQ(Refs("click.prefab"), 2);
    AudioInfo* record = first.Get();
    EXPECT_TRUE(first.Release());
    EXPECT_FALSE(first.Release());
    record->Release();  // directly on the record, again
    EXPECT_EQ(Refs("click.prefab"), 1);
    // The record is reused; the old handle cannot stop the new sound.
    const AudioInfoRef third = audio().Play(kMusicA, 0);
    EXPECT_EQ(third.Get(), record);
    // The record is in use again, so a handle has to be tied to the use it was given for, not just
    // to the record.
    EXPECT_FALSE(first.Release());
    EXPECT_TRUE(third);
    EXPECT_TRUE(second);
    EXPECT_TRUE(second->Source->isPlaying());
}

TEST_F(AudioManagerTest, ReleasingOneSoundNeverDestroysOtherInstancesOfTheSameTemplate) {
    audio().PlayBGM(kMusicA);  // queued: the template loads asynchronously
    const AudioInfoRef effect = audio().Play(kMusicA, 0);  // waits for the same load
    ASSERT_TRUE(effect);
    // Giving up one waiting sound must leave the music's claim on the shared load alone.
    EXPECT_TRUE(effect.Release());  // released before its sound arrived
    LoadMusic();
    rt::AudioSource* music = audio().CurAudioInfo->Source.Get();
    Advance(100ms, 3);
    ASSERT_NE(audio().CurAudioInfo->Source.Get(), nullptr);
    EXPECT_EQ(audio().CurAudioInfo->Source.Get(), music);
    EXPECT_TRUE(music->isPlaying());
    EXPECT_EQ(Refs("music_a.prefab"), 1);
}

TEST_F(AudioManagerTest, AMusicPlayerDestroyedDuringAFadeIsReleased) {
    audio().PlayBGM(kMusicA);
    LoadMusic();
    const auto info = audio().CurAudioInfo;
    rt::Destroy(info->AudioTrans.Get());
    Advance(100ms, 2);
    EXPECT_TRUE(
        m_console.Contains("FadeIn 文件被提前销毁了 Assets/Audio/package_audio/music_a.prefab"));
    EXPECT_TRUE(info->IsFree());
    EXPECT_FALSE(audio().IsPlayBGM());
}

TEST_F(AudioManagerTest, ReleaseFreesEveryCachedRecordAndSkillEffectsAreNone) {
    audio().PlayOneShot(kClick, 0);
    const AudioInfoRef kept = audio().Play(kLoop, 0);
    // Release empties the cache even while a handle is still out, and kept turns false, so a
    // holder has to test its handle before using it.
    audio().Release();
    EXPECT_TRUE(audio().Cache().empty());
    EXPECT_FALSE(kept);
    EXPECT_EQ(Refs("click.prefab"), 0);
    EXPECT_EQ(audio().SkillEffectCount(), 0);
}

TEST_F(AudioManagerTest, MusicStoppedWhileLoadingNeverStarts) {
    for (const bool fade : {false, true}) {
        SCOPED_TRACE(fade ? "stopped with a fade" : "stopped at once");
        audio().PlayBGM(kMusicA);
        // The record is taken as soon as PlayBGM is called, although CurAudioInfo is set only on
        // attachment; back() is that record, as nothing else has been played.
        const auto loading = audio().Cache().back();
        ASSERT_FALSE(loading->IsFree());
        // With nothing attached there is nothing to fade, so both kinds of stop free the record at
        // once.
        audio().StopBGM(fade);
        EXPECT_TRUE(loading->IsFree());
        // Twenty frames of 1 ms, the same limit LoadMusic sets for a load, so a load that ignored
        // the stop would have attached its music.
        Advance(1ms, 20);
        EXPECT_FALSE(audio().IsPlayBGM()) << "the load ended after the stop";
        EXPECT_TRUE(loading->IsFree());
        EXPECT_EQ(Refs("music_a.prefab"), 0);
    }
    // Once attached, a stop with a fade still fades the track out.
    audio().PlayBGM(kMusicA);
    LoadMusic();
    const auto playing = audio().CurAudioInfo;
    audio().StopBGM(true);
    EXPECT_EQ(audio().FadeOutAudioInfo, playing);
    EXPECT_FALSE(playing->IsFree());
}

}  // namespace
}  // namespace Engine::Framework
