// The SDL2 device: opened and fed under SDL's dummy driver (SDL's audio
// thread mixing while the main thread changes the voices), its output under
// the disk driver compared with the mix computed here, and the fall-back to
// the null device when no driver works.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

#include "runtime/audio/AudioSystem.h"
#include "runtime/audio/SdlAudioBackend.h"
#include "tests/fixtures/EngineFixture.h"

namespace {

using rt::SdlAudioBackend;

// Runs the SDL audio device under drivers that need no sound hardware. A test sets SDL_AUDIODRIVER
// before it opens a device, because SDL reads the variable when its audio starts. The backend is
// opened directly to change voices while SDL's thread mixes them, and to compare the raw output
// file with a mix computed here; the remaining test goes through AudioSystem::SelectDevice to see
// which device it ends up with.
class SdlAudioBackendThreaded : public vesk::test::EngineFixture {
protected:
    void TearDown() override {
        // The device is closed before the base fixture takes down its own state, so no audio
        // thread is still running by then.
        rt::AudioSystem::Get().Shutdown();
        EngineFixture::TearDown();
    }
};

TEST_F(SdlAudioBackendThreaded, TheDummyDriverOpensAndTakesVoices) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The variable set above holds for the whole process and outlives the test, so a new test here
    // has to set its own driver as well.
    std::string error;
    auto backend = SdlAudioBackend::Open(error);
    ASSERT_NE(backend, nullptr) << error;
    EXPECT_EQ(backend->driver(), "dummy");
    const auto clip =
        std::make_shared<const rt::AudioClip>("c", 1, 22050, std::vector<float>(22050, 0.1f));
    backend->StartVoice(1, clip, 0.0, {});
    // Voice 2 begins half a second into the clip and loops, so the audio thread cannot run it to
    // its end before the counts are read.
    backend->StartVoice(2, clip, 0.5, {0.5f, 2.0f, true, false, false});
    EXPECT_EQ(backend->mixer().VoiceCount(), 2u);
    // The last flag pauses voice 2. A paused voice still counts, which is why one voice remains
    // once voice 1 is stopped.
    backend->SetVoice(2, {0.5f, 1.0f, true, false, true});
    backend->StopVoice(1);
    EXPECT_EQ(backend->mixer().VoiceCount(), 1u);
    // Voices come and go while SDL's thread mixes them.
    for (std::uint32_t round = 0; round < 2000; ++round) {
        // Ids run from 10 to 16, and the three calls in a round address different ones: round 0
        // starts 10, changes 13 and stops 15. In the first rounds some of those ids have not been
        // started yet, and later a start often hits a voice that is still playing. The loop checks
        // no values; it passes by getting through without a crash or a hang.
        backend->StartVoice(10 + round % 7, clip, 0.0, {});
        backend->SetListenerVolume(static_cast<float>(round % 10) / 10.0f);
        backend->SetVoice(10 + (round + 3) % 7, {0.3f, 1.5f, true, false, round % 2 == 0});
        if (round % 3 == 0) {
            backend->StopVoice(10 + (round + 5) % 7);
        }
    }
    backend.reset();  // closing joins the audio thread
}

TEST_F(SdlAudioBackendThreaded, SelectDeviceUsesSdlAndFallsBackToNullWithALogLine) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    EXPECT_EQ(rt::AudioSystem::Get().SelectDevice("sdl"), "sdl");
    EXPECT_TRUE(m_console.Contains("Audio: SDL device opened (driver dummy)"));
    // The open device has to be closed first, so that the next SelectDevice opens a new one and
    // meets the changed driver name.
    rt::AudioSystem::Get().Shutdown();
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    EXPECT_EQ(rt::AudioSystem::Get().SelectDevice("sdl"), "null");
    // The reason between the parentheses comes from the failed open and may vary, so the text
    // before it and after it is checked separately.
    EXPECT_TRUE(m_console.Contains("Audio: the SDL device could not be opened ("));
    EXPECT_TRUE(m_console.Contains("); using the null device"));
    EXPECT_EQ(rt::AudioSystem::Get().SelectDevice("null"), "null");
}

// Reads the disk driver's file until `frames` frames after the first
// non-silent one are there; the frames before it are the silence the device
// played before the voices began.
std::vector<std::int16_t> WaitForSound(const std::string& file, std::size_t frames) {
    // The two minutes are only an upper limit for a slow machine; the function returns as soon as
    // enough frames are there.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < deadline) {
        // The driver is still writing, so each round opens the file anew and reads it from the
        // start. A missing file simply reads as empty.
        std::ifstream in(file, std::ios::binary);
        std::vector<char> raw((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
        // The division drops an odd last byte, which is half of a sample still being written.
        std::vector<std::int16_t> pcm(raw.size() / 2);
        // An empty vector may return a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (!pcm.empty()) {
            std::memcpy(pcm.data(), raw.data(), pcm.size() * 2);
        }
        std::size_t first = 0;
        while (first < pcm.size() && pcm[first] == 0) {
            ++first;
        }
        // Steps back to the left sample of the frame. If the first sound is at index 7, a right
        // sample, the result starts at 6, so the sides are not swapped.
        first -= first % 2;
        if (first < pcm.size() && pcm.size() - first >= frames * 2) {
            return {pcm.begin() + static_cast<std::ptrdiff_t>(first),
                    pcm.begin() + static_cast<std::ptrdiff_t>(first + frames * 2)};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Running out of time gives an empty result, which the caller's size check turns into a
    // failure.
    return {};
}

TEST_F(SdlAudioBackendThreaded, TheDiskDriverWritesTheExpectedMix) {
    const std::string file = m_root.path().string() + "/out.raw";
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    ::setenv("SDL_DISKAUDIODELAY", "1", 1);
    // The delay of 1 ms set above is the disk driver's wait between buffers, so the file grows
    // without waiting for real time.
    std::string error;
    auto backend = SdlAudioBackend::Open(error);
    ASSERT_NE(backend, nullptr) << error;
    ASSERT_EQ(backend->driver(), "disk");

    constexpr int kRate = SdlAudioBackend::kFrequency;
    constexpr std::size_t kFrames = 4410;
    std::vector<float> sine(kFrames);
    for (std::size_t i = 0; i < kFrames; ++i) {
        // The cosine starts at its peak of 0.5, so the first mixed frame is not silent.
        // WaitForSound finds the start by that; a wave starting at 0 would shift the comparison by
        // a frame.
        sine[i] = 0.5f * static_cast<float>(std::cos(2.0 * M_PI * 441.0 * i / kRate));
    }
    std::vector<float> square(2 * 1000);  // stereo, 1000 frames, sides opposite
    for (std::size_t i = 0; i < 1000; ++i) {
        // The sign flips every 50 frames: 0 to 49 are positive on the left, 50 to 99 negative.
        const float v = (i / 50) % 2 == 0 ? 0.25f : -0.25f;
        square[2 * i] = v;
        square[2 * i + 1] = -v;
    }
    auto& mixer = backend->mixer();
    mixer.SetPaused(true);  // both voices begin in the same output frame
    backend->SetListenerVolume(0.5f);
    // Voice 1 ignores the listener volume and voice 2 follows it, so the mix shows whether the 0.5
    // is applied to the right one.
    backend->StartVoice(1, std::make_shared<const rt::AudioClip>("sine", 1, kRate, sine), 0.0,
                        {0.8f, 1.0f, false, true, false});
    backend->StartVoice(2, std::make_shared<const rt::AudioClip>("square", 2, kRate, square), 0.0,
                        {1.0f, 1.0f, false, false, false});
    mixer.SetPaused(false);

    const auto out = WaitForSound(file, kFrames);
    backend.reset();
    ASSERT_EQ(out.size(), kFrames * 2) << "the disk driver never wrote the sound";
    int worst = 0;
    for (std::size_t i = 0; i < kFrames; ++i) {
        const double a = 0.8 * sine[i];
        // The square lasts 1000 frames and after that the sine is alone. The largest sum is 0.4 +
        // 0.125 = 0.525, so clamping plays no part.
        const double l = a + (i < 1000 ? 0.5 * square[2 * i] : 0.0);
        const double r = a + (i < 1000 ? 0.5 * square[2 * i + 1] : 0.0);
        for (const auto& [got, want] : {std::pair{out[2 * i], l}, std::pair{out[2 * i + 1], r}}) {
            const int diff = std::abs(got - static_cast<int>(std::lrint(want * 32767.0)));
            // Keeping only the largest difference gives one failure line instead of thousands when
            // the mix is off.
            worst = std::max(worst, diff);
        }
    }
    EXPECT_LE(worst, 1);
}

}  // namespace
