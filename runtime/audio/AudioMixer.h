// AudioMixer: sums the playing voices into interleaved stereo 16-bit frames
// at the device's rate; the SDL device calls Mix from its audio thread.
//
// A voice is one playing clip: a read position in the clip's frames that
// advances by pitch × clip rate / device rate per output frame, read with
// linear interpolation between neighbouring frames (so at pitch 1 and equal
// rates the clip's own samples come out unchanged). Mono clips go to both
// channels; clips of more than two channels give their first two. Each voice
// is scaled by its volume, and by the listener volume unless it ignores it;
// the sum is clamped to [-1, 1] and written as round(x × 32767).
// A voice that is not looping ends at the clip's end and stays silent until
// Stop or Start replaces it.
//
// Thread rule: every operation may be called from any thread; one mutex
// guards the voices and is held for one Mix call at a time (never together
// with another lock). Mix allocates nothing; Start may grow the voice table.
#pragma once

#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "runtime/audio/AudioClip.h"

namespace rt {

struct VoiceParams {
    float volume = 1.0f;
    float pitch = 1.0f;
    bool loop = false;
    bool ignoreListenerVolume = false;
    bool paused = false;
};

class AudioMixer {
public:
    explicit AudioMixer(int deviceFrequency);
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    int deviceFrequency() const { return m_deviceFrequency; }

    // Starts (or restarts) voice `id` on `clip` at `startSeconds` of clip time.
    void Start(std::uint32_t id, AudioClipPtr clip, double startSeconds, const VoiceParams& params);
    // Changes a voice's settings; unknown ids are ignored.
    void Set(std::uint32_t id, const VoiceParams& params);
    void Stop(std::uint32_t id);
    void SetListenerVolume(float volume);
    // Holds every voice where it is (silence out) until unpaused, so voices
    // started meanwhile begin in the same output frame.
    void SetPaused(bool paused);
    std::size_t VoiceCount() const;

    // Writes out.size() / 2 stereo frames. REQUIRES: out.size() even.
    void Mix(std::span<std::int16_t> out);

private:
    struct Voice {
        std::uint32_t id = 0;
        AudioClipPtr clip;
        double position = 0.0;  // in clip frames
        double step = 1.0;      // clip frames per output frame
        VoiceParams params;
        bool ended = false;
    };
    Voice* Find(std::uint32_t id);
    double StepFor(const AudioClip& clip, float pitch) const;
    // Adds the voice into the float accumulator; false once it ended.
    void MixVoice(Voice& voice, float gain, std::span<float> acc);
    void MixVoiceUnitStep(Voice& voice, float gain, std::span<float> acc);

    const int m_deviceFrequency;
    mutable std::mutex m_mutex;
    std::vector<Voice> m_voices;    // guarded by m_mutex
    float m_listenerVolume = 1.0f;  // guarded by m_mutex
    bool m_paused = false;          // guarded by m_mutex
    std::vector<float> m_acc;       // guarded by m_mutex; grown only outside Mix's steady state
};

}  // namespace rt
