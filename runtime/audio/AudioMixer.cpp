/*
 * Keeps a table of voices keyed by id and sums them into stereo output on request. Start, Set and
 * Stop edit the table under the mutex that Mix holds for its whole call, so a change lands between
 * two Mix calls, never inside one. Mix clears a float accumulator for each slice, lets MixVoice or
 * its unit-step variant add each active voice, then converts the sum to 16 bits. Reaching the end
 * only marks a voice as ended; it stays in the table, and in VoiceCount, until Stop removes it or
 * Start replaces it.
 */
#include "runtime/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>

namespace rt {
namespace {
// Enough for any SDL buffer we ask for; Mix works in slices of this size,
// so its scratch never grows while the device runs.
constexpr std::size_t kSliceFrames = 1024;
}  // namespace

AudioMixer::AudioMixer(int deviceFrequency)
    : m_deviceFrequency(deviceFrequency), m_acc(kSliceFrames * 2) {
    m_voices.reserve(64);
}

AudioMixer::Voice* AudioMixer::Find(std::uint32_t id) {
    for (Voice& v : m_voices) {
        if (v.id == id) {
            return &v;
        }
    }
    return nullptr;
}

// A 44100 Hz clip at pitch 1 on a 48000 Hz device advances 0.91875 clip frames per output frame. A
// negative pitch counts as 0, which holds the voice on one spot.
double AudioMixer::StepFor(const AudioClip& clip, float pitch) const {
    return static_cast<double>(std::max(pitch, 0.0f)) * clip.frequency() / m_deviceFrequency;
}

void AudioMixer::Start(std::uint32_t id, AudioClipPtr clip, double startSeconds,
                       const VoiceParams& params) {
    // Voices in the table must have a clip with at least one frame: Set dereferences the clip, and
    // the looping paths take a remainder by the frame count.
    if (!clip || clip->samples() == 0) {
        Stop(id);
        return;
    }
    Voice fresh;
    fresh.id = id;
    fresh.position = std::max(0.0, startSeconds) * clip->frequency();
    // Must come before the clip is moved into the voice below.
    fresh.step = StepFor(*clip, params.pitch);
    fresh.params = params;
    fresh.clip = std::move(clip);
    AudioClipPtr old;  // freed after the lock, outside the mixing path
    {
        std::lock_guard lock(m_mutex);
        if (Voice* v = Find(id)) {
            old = std::move(v->clip);
            *v = std::move(fresh);
        } else {
            m_voices.push_back(std::move(fresh));
        }
    }
}

void AudioMixer::Set(std::uint32_t id, const VoiceParams& params) {
    std::lock_guard lock(m_mutex);
    if (Voice* v = Find(id)) {
        v->params = params;
        v->step = StepFor(*v->clip, params.pitch);
    }
}

void AudioMixer::Stop(std::uint32_t id) {
    // Declared before the lock so that it is destroyed after the unlock; freeing a large clip
    // would otherwise hold up Mix.
    AudioClipPtr old;
    std::lock_guard lock(m_mutex);
    for (std::size_t i = 0; i < m_voices.size(); ++i) {
        if (m_voices[i].id == id) {
            old = std::move(m_voices[i].clip);
            // Filling the gap with the last voice changes the table order, which does not matter
            // because the voices are summed.
            m_voices[i] = std::move(m_voices.back());
            m_voices.pop_back();
            return;
        }
    }
}

void AudioMixer::SetListenerVolume(float volume) {
    std::lock_guard lock(m_mutex);
    m_listenerVolume = volume;
}

void AudioMixer::SetPaused(bool paused) {
    std::lock_guard lock(m_mutex);
    m_paused = paused;
}

std::size_t AudioMixer::VoiceCount() const {
    std::lock_guard lock(m_mutex);
    return m_voices.size();
}

void AudioMixer::MixVoice(Voice& voice, float gain, std::span<float> acc) {
    const AudioClip& clip = *voice.clip;
    const std::int64_t frames = clip.samples();
    const int channels = clip.channels();
    const float* data = clip.data().data();
    const int right = channels > 1 ? 1 : 0;
    // The fast path needs a whole-frame position as well as a step of 1; a voice whose pitch
    // returned to 1 at position 10.5 still has to be interpolated.
    if (voice.step == 1.0 && voice.position == std::floor(voice.position)) {
        MixVoiceUnitStep(voice, gain, acc);
        return;
    }
    for (std::size_t i = 0; i < acc.size(); i += 2) {
        if (voice.position >= static_cast<double>(frames)) {
            if (!voice.params.loop) {
                voice.ended = true;
                return;
            }
            // A remainder, not one subtraction, because a start time or a large step can lie
            // several clip lengths past the end.
            voice.position = std::fmod(voice.position, static_cast<double>(frames));
        }
        const auto at = static_cast<std::int64_t>(voice.position);
        const float frac = static_cast<float>(voice.position - static_cast<double>(at));
        std::int64_t next = at + 1;
        // The last frame blends into the first when looping, which keeps the seam smooth;
        // otherwise it blends with itself, so nothing past the data is read.
        if (next >= frames) {
            next = voice.params.loop ? 0 : at;
        }
        const float* a = data + at * channels;
        const float* b = data + next * channels;
        // At position 2.25 this gives 0.75 of frame 2 plus 0.25 of frame 3.
        acc[i] += gain * (a[0] + (b[0] - a[0]) * frac);
        acc[i + 1] += gain * (a[right] + (b[right] - a[right]) * frac);
        voice.position += voice.step;
    }
}

// The common case (pitch 1, the clip at the device rate): whole frames,
// copied in runs up to the clip's end, with no interpolation.
void AudioMixer::MixVoiceUnitStep(Voice& voice, float gain, std::span<float> acc) {
    const AudioClip& clip = *voice.clip;
    const std::int64_t frames = clip.samples();
    const int channels = clip.channels();
    const int right = channels > 1 ? 1 : 0;
    std::size_t i = 0;
    while (i < acc.size()) {
        auto at = static_cast<std::int64_t>(voice.position);
        if (at >= frames) {
            if (!voice.params.loop) {
                voice.ended = true;
                return;
            }
            at %= frames;
        }
        // With 100 clip frames, a position of 90 and room for 64, the first run copies 10 frames;
        // a looping voice then wraps and copies 54 more.
        const std::int64_t run =
            std::min<std::int64_t>(frames - at, static_cast<std::int64_t>((acc.size() - i) / 2));
        const float* a = clip.data().data() + at * channels;
        for (std::int64_t k = 0; k < run; ++k, i += 2, a += channels) {
            acc[i] += gain * a[0];
            acc[i + 1] += gain * a[right];
        }
        voice.position = static_cast<double>(at + run);
    }
}

void AudioMixer::Mix(std::span<std::int16_t> out) {
    std::lock_guard lock(m_mutex);
    while (!out.empty()) {
        // Both sizes are even, so a slice never splits a stereo pair.
        const std::size_t n = std::min(out.size(), m_acc.size());
        const std::span<float> acc(m_acc.data(), n);
        std::fill(acc.begin(), acc.end(), 0.0f);
        for (Voice& v : m_voices) {
            // A skipped voice keeps its position, so it resumes exactly where it was held.
            if (m_paused || v.ended || v.params.paused) {
                continue;
            }
            const float gain =
                v.params.volume * (v.params.ignoreListenerVolume ? 1.0f : m_listenerVolume);
            MixVoice(v, gain, acc);
        }
        for (std::size_t i = 0; i < n; ++i) {
            // Clamped only after summing: two voices at 0.8 reach 1.6 and come out as 32767
            // instead of overflowing the 16-bit range.
            const float x = std::clamp(acc[i], -1.0f, 1.0f);
            out[i] = static_cast<std::int16_t>(std::lrint(x * 32767.0f));
        }
        out = out.subspan(n);
    }
}

}  // namespace rt
