// AudioSystem: the process-wide audio service: the backend the audio
// players render through (the null device until another is chosen), the
// global listener volume (the engine's AudioListener volume, scaling every
// player that does not ignore it) and voice ids.
//
// SelectDevice("sdl") opens the SDL2 device; when there is no usable device
// it logs "Audio: the SDL device could not be opened (<reason>); using the
// null device" and keeps the null device, so a machine without sound still
// runs. Players playing while the device changes go silent until they are
// played again. Shutdown (the end of the process) closes the device.
//
// Thread rule: main thread only. Never destroyed (see NoDestructor).
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "runtime/audio/AudioBackend.h"

namespace rt {

class AudioSystem {
public:
    static AudioSystem& Get();

    AudioBackend& backend() { return *m_backend; }
    // "sdl" or "null"; returns the name of the device in use afterwards.
    std::string_view SelectDevice(std::string_view name);
    void SetBackend(std::unique_ptr<AudioBackend> backend);
    void Shutdown();

    float listenerVolume() const { return m_listenerVolume; }
    // Clamped to [0, 1], like the engine's listener volume.
    void SetListenerVolume(float volume);

    std::uint32_t NewVoiceId() { return ++m_lastVoiceId; }

private:
    AudioSystem();
    template <typename T>
    friend class NoDestructor;

    std::unique_ptr<AudioBackend> m_backend;
    float m_listenerVolume = 1.0f;
    std::uint32_t m_lastVoiceId = 0;
};

}  // namespace rt
