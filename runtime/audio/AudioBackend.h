// AudioBackend: where the audio players' voices go. The players keep their
// own state and time on the runtime clock (AudioSource); a backend only
// renders what they tell it. NullAudioBackend renders nothing (the default,
// and what tests use); SdlAudioBackend mixes into a real SDL2 device.
//
// Thread rule: main thread only (a backend's own device thread stays inside
// it). Owned by AudioSystem.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/audio/AudioClip.h"
#include "runtime/audio/AudioMixer.h"

namespace rt {

class AudioBackend {
public:
    AudioBackend() = default;
    AudioBackend(const AudioBackend&) = delete;
    AudioBackend& operator=(const AudioBackend&) = delete;
    virtual ~AudioBackend() = default;

    virtual std::string_view name() const = 0;
    virtual void StartVoice(std::uint32_t id, const AudioClipPtr& clip, double startSeconds,
                            const VoiceParams& params) = 0;
    virtual void SetVoice(std::uint32_t id, const VoiceParams& params) = 0;
    virtual void StopVoice(std::uint32_t id) = 0;
    virtual void SetListenerVolume(float volume) = 0;
};

class NullAudioBackend final : public AudioBackend {
public:
    std::string_view name() const override { return "null"; }
    void StartVoice(std::uint32_t, const AudioClipPtr&, double, const VoiceParams&) override {}
    void SetVoice(std::uint32_t, const VoiceParams&) override {}
    void StopVoice(std::uint32_t) override {}
    void SetListenerVolume(float) override {}
};

}  // namespace rt
