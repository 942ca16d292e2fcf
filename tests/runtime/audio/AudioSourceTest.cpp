// The audio player on the null device: state and time on the manual clock,
// pausing, looping, pitch, activation and the listener volume.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "runtime/GameObject.h"
#include "runtime/World.h"
#include "runtime/audio/AudioSource.h"
#include "runtime/audio/AudioSystem.h"
#include "tests/fixtures/EngineFixture.h"

namespace {

using namespace std::chrono_literals;

// Takes an audio player through playing, pausing, looping, pitch changes and activation on a clock
// moved by hand, and checks the state and clip time it reports. NewSource builds a player on a
// clip of zeros, Advance moves the clock through the fixture's Step, and the tests then read
// isPlaying and time. Only the length of a clip matters here, as no samples are looked at. The
// listener volume belongs to the shared AudioSystem and not to a player, so one call changes the
// audible volume of several players.
class AudioSourceTest : public vesk::test::EngineFixture {
protected:
    // A silent clip of `seconds` at 1000 Hz, so times are exact in milliseconds.
    static rt::AudioClipPtr Clip(float seconds) {
        return std::make_shared<const rt::AudioClip>(
            "c", 1, 1000, std::vector<float>(static_cast<std::size_t>(seconds * 1000.0f), 0.0f));
    }
    rt::AudioSource& NewSource(float seconds, bool playOnAwake = false) {
        rt::GameObject& object = engine().world().CreateObject("player");
        // The object is inactive while the player is set up, so playOnAwake and the clip are in
        // place before the activation that acts on them. With an active object the player would
        // wake without a clip.
        object.SetActive(false);
        auto& source = object.AddComponent<rt::AudioSource>();
        source.playOnAwake = playOnAwake;
        source.SetClip(Clip(seconds));
        object.SetActive(true);
        return source;
    }
    void Advance(std::chrono::microseconds dt) { Step(dt); }
};

TEST_F(AudioSourceTest, TimeFollowsTheClockThroughPauseResumeAndTheEnd) {
    rt::AudioSource& source = NewSource(1.0f);
    EXPECT_FALSE(source.isPlaying());
    source.Play();
    Advance(300ms);
    EXPECT_TRUE(source.isPlaying());
    EXPECT_FLOAT_EQ(source.time(), 0.3f);
    source.Pause();
    Advance(500ms);
    EXPECT_FALSE(source.isPlaying());
    EXPECT_TRUE(source.isPaused());
    // The 500 ms spent paused do not count: time stays at 0.3, and after UnPause the next 600 ms
    // lead to 0.9.
    EXPECT_FLOAT_EQ(source.time(), 0.3f);
    source.UnPause();
    Advance(600ms);
    EXPECT_FLOAT_EQ(source.time(), 0.9f);
    Advance(100ms);  // exactly at the end
    // 0.9 + 0.1 s equals the clip length, and reaching the length already counts as finished. The
    // time then goes back to 0 instead of staying at 1.
    EXPECT_FALSE(source.isPlaying());
    EXPECT_FLOAT_EQ(source.time(), 0.0f);
    source.Play();  // starts over
    Advance(200ms);
    EXPECT_FLOAT_EQ(source.time(), 0.2f);
    source.Stop();
    EXPECT_FALSE(source.isPlaying());
    EXPECT_FLOAT_EQ(source.time(), 0.0f);
}

TEST_F(AudioSourceTest, LoopWrapsAndPitchScalesTimeFromTheMomentItChanges) {
    rt::AudioSource& source = NewSource(1.0f);
    source.SetLoop(true);
    source.Play();
    Advance(1250ms);
    EXPECT_TRUE(source.isPlaying());
    // 1.25 s on a 1 s loop wraps once and leaves 0.25.
    EXPECT_NEAR(source.time(), 0.25f, 1e-5f);
    // Only time after the change may run at the new pitch. If the whole 1.75 s were doubled, the
    // position would be 3.5 s, wrapped to 0.5, and not the 0.25 expected below.
    source.SetPitch(2.0f);
    Advance(500ms);  // 1 s of clip time: back to 0.25
    EXPECT_NEAR(source.time(), 0.25f, 1e-5f);
    // Turning the loop off keeps the wrapped position. From 0.25, 250 ms at pitch 2 add 0.5 and
    // give 0.75; another 125 ms add 0.25, which reaches the end and stops the player.
    source.SetLoop(false);
    Advance(250ms);
    EXPECT_NEAR(source.time(), 0.75f, 1e-5f);
    Advance(125ms);
    EXPECT_FALSE(source.isPlaying());
}

TEST_F(AudioSourceTest, SettingsAreClampedLikeTheEngines) {
    rt::AudioSource& source = NewSource(1.0f);
    struct Case {
        float pitch, wantPitch, volume, wantVolume;
    };
    // The rows lie below, above and inside the ranges: pitch is held to 0..kMaxPitch and volume to
    // 0..1.
    for (const Case& c : std::vector<Case>{{-1.0f, 0.0f, -0.5f, 0.0f},
                                           {9.0f, rt::AudioSource::kMaxPitch, 2.0f, 1.0f},
                                           {0.5f, 0.5f, 0.25f, 0.25f}}) {
        source.SetPitch(c.pitch);
        source.SetVolume(c.volume);
        EXPECT_FLOAT_EQ(source.pitch(), c.wantPitch);
        EXPECT_FLOAT_EQ(source.volume(), c.wantVolume);
    }
}

TEST_F(AudioSourceTest, PlayOnAwakePlaysOnEveryActivationAndDeactivationStops) {
    rt::AudioSource& source = NewSource(1.0f, true);
    EXPECT_TRUE(source.isPlaying());
    Advance(400ms);
    // Deactivation is a stop and not a pause: the 0.4 s already played are gone, and the next
    // activation begins at 0.
    source.gameObject().SetActive(false);
    EXPECT_FALSE(source.isPlaying());
    source.gameObject().SetActive(true);
    EXPECT_TRUE(source.isPlaying());
    EXPECT_FLOAT_EQ(source.time(), 0.0f);
}

TEST_F(AudioSourceTest, ListenerVolumeScalesEveryPlayerExceptThoseIgnoringIt) {
    rt::AudioSource& effect = NewSource(5.0f, true);
    rt::AudioSource& music = NewSource(5.0f, true);
    effect.SetVolume(0.5f);
    music.SetVolume(0.8f);
    music.SetIgnoreListenerVolume(true);
    rt::AudioSystem::Get().SetListenerVolume(0.5f);
    // The audible volume is the product 0.5 × 0.5; the player's own volume setting is not changed
    // by the listener.
    EXPECT_FLOAT_EQ(effect.audibleVolume(), 0.25f);
    EXPECT_FLOAT_EQ(music.audibleVolume(), 0.8f);
    rt::AudioSystem::Get().SetListenerVolume(0.0f);
    EXPECT_FLOAT_EQ(effect.audibleVolume(), 0.0f);
    EXPECT_FLOAT_EQ(music.audibleVolume(), 0.8f);
    // The listener volume is held to at most 1, like a player's own volume.
    rt::AudioSystem::Get().SetListenerVolume(7.0f);
    EXPECT_FLOAT_EQ(rt::AudioSystem::Get().listenerVolume(), 1.0f);
}

TEST_F(AudioSourceTest, ACopyIsAStoppedPlayerWithTheSameSettings) {
    rt::AudioSource& source = NewSource(2.0f);
    source.SetLoop(true);
    source.SetPitch(1.5f);
    source.Play();
    // The source is playing when it is cloned, so a copy that took over the playing state would be
    // caught below.
    const auto copy = source.Clone();
    const auto& player = static_cast<const rt::AudioSource&>(*copy);
    EXPECT_FALSE(player.isPlaying());
    EXPECT_TRUE(player.loop());
    EXPECT_FLOAT_EQ(player.pitch(), 1.5f);
    // The copy refers to the same clip object; the samples are not duplicated.
    EXPECT_EQ(player.clip(), source.clip());
}

TEST_F(AudioSourceTest, WithoutAClipNothingPlays) {
    rt::GameObject& object = engine().world().CreateObject("empty");
    auto& source = object.AddComponent<rt::AudioSource>();
    // Play has nothing to start here and must leave the player stopped at time 0.
    source.Play();
    EXPECT_FALSE(source.isPlaying());
    EXPECT_FLOAT_EQ(source.time(), 0.0f);
}

}  // namespace
