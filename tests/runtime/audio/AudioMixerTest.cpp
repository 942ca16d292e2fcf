// The mixer's arithmetic on chosen samples: sums, gains, the listener
// volume, pitch, loops, channel mapping, clamping and pausing.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "runtime/audio/AudioMixer.h"

namespace {

// Checks the mixer's output sample by sample against levels worked out by hand. A test makes a
// mixer, starts voices on short clips built by Clip, pulls frames through Mix and compares the
// interleaved 16-bit samples with Pcm of the expected level. Clips and mixer share one 1000 Hz
// rate, so at pitch 1 a clip frame gives exactly one output frame and one frame lasts a
// millisecond.
constexpr int kRate = 1000;

rt::AudioClipPtr Clip(std::vector<float> samples, int channels = 1) {
    return std::make_shared<const rt::AudioClip>("c", channels, kRate, std::move(samples));
}

std::vector<std::int16_t> Mix(rt::AudioMixer& mixer, std::size_t frames) {
    // Two samples per frame, left then right. The buffer starts at 99 so that a sample the mixer
    // leaves unwritten cannot pass for silence.
    std::vector<std::int16_t> out(frames * 2, 99);
    mixer.Mix(out);
    return out;
}

std::int16_t Pcm(double x) {
    // Full scale is 32767 on both sides, so -1.0 gives -32767; lrint rounds to the nearest step
    // instead of cutting off.
    return static_cast<std::int16_t>(std::lrint(x * 32767.0));
}

TEST(AudioMixerTest, VoicesSumWithTheirGainsAndTheListenerVolume) {
    rt::AudioMixer mixer(kRate);
    // The parameters are volume, pitch, loop, ignore listener volume and paused, in that order.
    mixer.Start(1, Clip({0.5f, 0.25f}), 0.0, {0.5f, 1.0f, false, false, false});
    mixer.Start(2, Clip({0.2f, -0.2f}), 0.0, {1.0f, 1.0f, false, true, false});
    mixer.SetListenerVolume(0.5f);
    // Frame 0 is 0.5 × 0.5 × 0.5 + 0.2 = 0.325. The third frame lies past both two-sample clips.
    const auto out = Mix(mixer, 3);
    // voice 1: volume 0.5 × listener 0.5; voice 2 ignores the listener.
    EXPECT_EQ(out[0], Pcm(0.5 * 0.25 + 0.2));
    EXPECT_EQ(out[1], out[0]);
    EXPECT_EQ(out[2], Pcm(0.25 * 0.25 - 0.2));
    EXPECT_EQ(out[4], 0);  // both ended
}

TEST(AudioMixerTest, PitchLoopsStereoAndClamping) {
    struct Case {
        const char* what;
        rt::AudioClipPtr clip;
        rt::VoiceParams params;
        std::vector<double> left, right;
        // The copies get ids 1, 2, 3 and so on, because a repeated id would restart the voice
        // instead of adding one.
        int voices = 1;  // copies of the voice mixed together
    };
    // At pitch 0.5 the read positions are 0, 0.5, 1, 1.5 and 2: position 1.5 has no next sample to
    // blend with and holds 0.4, and position 2 is past the end. In the clamping case three voices
    // of 0.9 sum to 2.7, which comes out as 1.0.
    const std::vector<Case> cases = {
        {"pitch 2 skips every other frame",
         Clip({0.1f, 0.2f, 0.3f, 0.4f}),
         {1, 2, false, false, false},
         {0.1, 0.3, 0.0},
         {0.1, 0.3, 0.0}},
        {"pitch 0.5 interpolates",
         Clip({0.0f, 0.4f}),
         {1, 0.5f, false, false, false},
         {0.0, 0.2, 0.4, 0.4, 0.0},
         {0.0, 0.2, 0.4, 0.4, 0.0}},
        {"a loop wraps",
         Clip({0.1f, 0.2f}),
         {1, 1, true, false, false},
         {0.1, 0.2, 0.1, 0.2, 0.1},
         {0.1, 0.2, 0.1, 0.2, 0.1}},
        {"stereo keeps its sides",
         Clip({0.1f, -0.1f, 0.2f, -0.2f}, 2),
         {1, 1, false, false, false},
         {0.1, 0.2},
         {-0.1, -0.2}},
        {"the sum is clamped",
         Clip({0.9f, -0.9f}),
         {1, 1, false, true, false},
         {1.0, -1.0},
         {1.0, -1.0},
         3},
        {"a paused voice is silent", Clip({0.5f}), {1, 1, false, false, true}, {0.0}, {0.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rt::AudioMixer mixer(kRate);
        for (int v = 0; v < c.voices; ++v) {
            mixer.Start(static_cast<std::uint32_t>(v + 1), c.clip, 0.0, c.params);
        }
        const auto out = Mix(mixer, c.left.size());
        for (std::size_t i = 0; i < c.left.size(); ++i) {
            // One step of slack covers float rounding in the interpolation and the gains.
            EXPECT_NEAR(out[2 * i], Pcm(c.left[i]), 1) << "frame " << i;
            EXPECT_NEAR(out[2 * i + 1], Pcm(c.right[i]), 1) << "frame " << i;
        }
    }
}

TEST(AudioMixerTest, StartAtAnOffsetRestartAndStop) {
    rt::AudioMixer mixer(kRate);
    const auto clip = Clip({0.1f, 0.2f, 0.3f, 0.4f});
    mixer.Start(7, clip, 0.002, {});  // 2 ms in: frame 2
    EXPECT_EQ(Mix(mixer, 1)[0], Pcm(0.3));
    mixer.Start(7, clip, 0.0, {});  // the same id restarts, never doubles
    EXPECT_EQ(mixer.VoiceCount(), 1u);
    // The frame mixed before the restart was 0.3, so going on from there would give 0.4; 0.1 shows
    // that the position was reset.
    EXPECT_EQ(Mix(mixer, 1)[0], Pcm(0.1));
    mixer.Stop(7);
    EXPECT_EQ(mixer.VoiceCount(), 0u);
    EXPECT_EQ(Mix(mixer, 1)[0], 0);
}

TEST(AudioMixerTest, ALongBufferIsMixedInSlicesWithoutLosingItsPlace) {
    rt::AudioMixer mixer(kRate);
    std::vector<float> ramp(5000);
    for (std::size_t i = 0; i < ramp.size(); ++i) {
        // Neighbouring frames differ by 0.0001, about 3.3 output steps, so being off by a single
        // frame shows up in the exact comparison.
        ramp[i] = static_cast<float>(i) / 10000.0f;
    }
    mixer.Start(1, Clip(ramp), 0.0, {});
    const auto out = Mix(mixer, 4000);
    for (const std::size_t i : {0u, 1023u, 1024u, 2500u, 3999u}) {
        EXPECT_EQ(out[2 * i], Pcm(ramp[i])) << i;
    }
}

}  // namespace
