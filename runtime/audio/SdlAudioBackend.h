// SdlAudioBackend: plays the voices through an SDL2 audio device: 44100 Hz,
// stereo, signed 16-bit (SDL converts when the hardware wants otherwise),
// fed by an AudioMixer from SDL's audio thread. The driver is SDL's choice,
// so SDL_AUDIODRIVER selects it ("dummy" and "disk" in tests).
//
// Open initialises SDL's audio subsystem and opens the default device; it
// returns none with the reason in `error` when there is no usable device.
// The device starts playing at once. Destruction closes the device (joining
// SDL's audio thread) and quits the subsystem.
//
// Thread rule: main thread only; the mixer is the one thing shared with the
// audio thread, and it locks for itself.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "runtime/audio/AudioBackend.h"
#include "runtime/audio/AudioMixer.h"

namespace rt {

class SdlAudioBackend final : public AudioBackend {
public:
    static constexpr int kFrequency = 44100;
    static constexpr int kBufferFrames = 512;

    static std::unique_ptr<SdlAudioBackend> Open(std::string& error);
    ~SdlAudioBackend() override;

    std::string_view name() const override { return "sdl"; }
    void StartVoice(std::uint32_t id, const AudioClipPtr& clip, double startSeconds,
                    const VoiceParams& params) override;
    void SetVoice(std::uint32_t id, const VoiceParams& params) override;
    void StopVoice(std::uint32_t id) override;
    void SetListenerVolume(float volume) override;

    // The SDL driver in use ("pulseaudio", "dummy", "disk", ...).
    const std::string& driver() const { return m_driver; }
    AudioMixer& mixer() { return *m_mixer; }

private:
    SdlAudioBackend(std::uint32_t device, std::string driver);
    static void Callback(void* self, std::uint8_t* stream, int len);

    std::unique_ptr<AudioMixer> m_mixer;
    std::uint32_t m_device = 0;
    std::string m_driver;
};

}  // namespace rt
