/*
 * Owns the audio backend in use and the global listener volume. SelectDevice opens a device by
 * name and falls back to the null backend, and every switch goes through SetBackend, so m_backend
 * is non-null between calls and players can use it unchecked.
 */
#include "runtime/audio/AudioSystem.h"

#include <algorithm>
#include <string>

#include "runtime/Engine.h"
#include "base/NoDestructor.h"
#include "runtime/audio/SdlAudioBackend.h"

namespace rt {

AudioSystem& AudioSystem::Get() {
    static NoDestructor<AudioSystem> instance;
    return *instance;
}

AudioSystem::AudioSystem() : m_backend(std::make_unique<NullAudioBackend>()) {}

std::string_view AudioSystem::SelectDevice(std::string_view name) {
    if (name == "sdl") {
        std::string error;
        if (auto sdl = SdlAudioBackend::Open(error)) {
            Engine::Get().console().Log("Audio: SDL device opened (driver " + sdl->driver() + ")");
            SetBackend(std::move(sdl));
        } else {
            Engine::Get().console().LogWarning("Audio: the SDL device could not be opened (" +
                                               error + "); using the null device");
            SetBackend(std::make_unique<NullAudioBackend>());
        }
    } else {
        SetBackend(std::make_unique<NullAudioBackend>());
    }
    // Names the backend really in use, so a caller that asked for "sdl" can see a fallback.
    return m_backend->name();
}

void AudioSystem::SetBackend(std::unique_ptr<AudioBackend> backend) {
    // The old device closes first: two SDL devices never run at once.
    m_backend.reset();
    m_backend = backend ? std::move(backend) : std::make_unique<NullAudioBackend>();
    // A new backend has not been told the current volume yet.
    m_backend->SetListenerVolume(m_listenerVolume);
}

void AudioSystem::Shutdown() {
    // Leaves a null backend in place, so players destroyed later can still call StopVoice.
    SetBackend(nullptr);
}

void AudioSystem::SetListenerVolume(float volume) {
    m_listenerVolume = std::clamp(volume, 0.0f, 1.0f);
    m_backend->SetListenerVolume(m_listenerVolume);
}

}  // namespace rt
