// The SDL device's mixer against a plain loop in the same run: both turn
// 30 voices of 1 s of mono sound at the device rate into one second of
// interleaved stereo 16-bit output (30 × 44100 frames summed, clamped,
// converted). The plain loop reads the clips frame by frame with no
// position, pitch or loop bookkeeping, so the ratio is the price of those.
// Also the allocations of a warm Mix, which must be 0 (it runs on SDL's
// audio thread). Rounds alternate; each side keeps its best.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench/CountingAllocator.h"
#include "runtime/audio/AudioMixer.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRate = 44100;
constexpr int kVoices = 30;
constexpr int kRounds = 9;
constexpr std::size_t kBuffer = 512;  // frames per device callback

volatile std::int64_t g_sink = 0;

}  // namespace

int main() {
    std::vector<rt::AudioClipPtr> clips;
    for (int v = 0; v < kVoices; ++v) {
        std::vector<float> s(kRate);
        for (int i = 0; i < kRate; ++i) {
            s[static_cast<std::size_t>(i)] =
                0.03f * static_cast<float>(std::sin(0.01 * (v + 1) * i));
        }
        clips.push_back(std::make_shared<const rt::AudioClip>("c", 1, kRate, std::move(s)));
    }
    rt::AudioMixer mixer(kRate);
    std::vector<std::int16_t> out(kBuffer * 2);
    double bestMixer = 1e300;
    double bestPlain = 1e300;
    std::uint64_t allocations = 0;
    for (int round = 0; round < kRounds; ++round) {
        for (int v = 0; v < kVoices; ++v) {
            mixer.Start(static_cast<std::uint32_t>(v + 1), clips[static_cast<std::size_t>(v)], 0.0,
                        {0.9f, 1.0f, false, false, false});
        }
        vesk::bench::AllocationScope scope;
        auto start = Clock::now();
        for (std::size_t done = 0; done + kBuffer <= kRate; done += kBuffer) {
            mixer.Mix(out);
            g_sink = g_sink + out[0];
        }
        bestMixer = std::min(
            bestMixer, std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        allocations = std::max(allocations, scope.Count());

        start = Clock::now();
        std::vector<float> acc(kBuffer * 2);
        for (std::size_t done = 0; done + kBuffer <= kRate; done += kBuffer) {
            std::fill(acc.begin(), acc.end(), 0.0f);
            for (const auto& clip : clips) {
                const float* d = clip->data().data() + done;
                for (std::size_t i = 0; i < kBuffer; ++i) {
                    acc[2 * i] += 0.9f * d[i];
                    acc[2 * i + 1] += 0.9f * d[i];
                }
            }
            for (std::size_t i = 0; i < acc.size(); ++i) {
                out[i] = static_cast<std::int16_t>(
                    std::lrint(std::clamp(acc[i], -1.0f, 1.0f) * 32767.0f));
            }
            g_sink = g_sink + out[0];
        }
        bestPlain = std::min(
            bestPlain, std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    std::printf("mixer, %d voices, 1 s of audio: %.1f us (%.3f%% of real time)\n", kVoices,
                bestMixer, bestMixer / 1e4);
    std::printf("plain summing loop, same samples: %.1f us\n", bestPlain);
    std::printf("ratio mixer / plain: %.2f\n", bestMixer / bestPlain);
    std::printf("allocations in one warm second of Mix: %llu\n",
                static_cast<unsigned long long>(allocations));
    return allocations == 0 ? 0 : 1;
}
