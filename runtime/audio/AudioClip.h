// AudioClip: a decoded sound, the samples of one WAV file as interleaved
// floats in [-1, 1] with their channel count and sample rate.
//
// FromWav reads RIFF/WAVE bytes: uncompressed PCM of 8, 16, 24 or 32 bits,
// or 32-bit IEEE float (format tags 1 and 3, and WAVE_FORMAT_EXTENSIBLE
// carrying one of them), 1 to 8 channels, 1 Hz to 384 kHz. Chunks are walked
// by their declared sizes, each checked against what is left, so a damaged
// or hostile file is refused (none, with the reason in `error`) and never
// read past its end. A data chunk shorter than it claims is refused, not
// cut: a clip that plays short would hide the damage.
//
// Ownership: shared and immutable once made, so any thread may read it (the
// mixer thread reads samples while the main thread holds the clip).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace rt {

class AudioClip {
public:
    static constexpr int kMaxChannels = 8;
    static constexpr int kMaxFrequency = 384000;

    // None, with the reason in `error`, when the bytes are not a WAV file
    // this decoder reads.
    static std::shared_ptr<const AudioClip> FromWav(std::string name,
                                                    std::span<const std::uint8_t> bytes,
                                                    std::string& error);
    // A clip made from samples already decoded (interleaved); used by tests
    // and tools. REQUIRES: channels in [1, kMaxChannels], frequency in
    // [1, kMaxFrequency], samples.size() a multiple of channels.
    AudioClip(std::string name, int channels, int frequency, std::vector<float> samples);

    const std::string& name() const { return m_name; }
    int channels() const { return m_channels; }
    int frequency() const { return m_frequency; }  // samples per second per channel
    // Sample frames (one value per channel each).
    std::int64_t samples() const { return m_frames; }
    // Seconds of sound at pitch 1.
    float length() const { return static_cast<float>(m_frames) / static_cast<float>(m_frequency); }
    std::span<const float> data() const { return m_data; }

private:
    const std::string m_name;
    const int m_channels;
    const int m_frequency;
    const std::vector<float> m_data;
    const std::int64_t m_frames;
};

using AudioClipPtr = std::shared_ptr<const AudioClip>;

}  // namespace rt
