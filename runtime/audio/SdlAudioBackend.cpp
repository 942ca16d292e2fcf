/*
 * Bridges voice calls from the main thread to SDL's pull-style audio. Open brings up the subsystem
 * and then the device, and the destructor undoes them in reverse. In between, SDL asks Callback
 * for samples on its own thread, while the voice methods change the same AudioMixer from the main
 * thread.
 */
#include "runtime/audio/SdlAudioBackend.h"

#include <SDL.h>

#include <span>

namespace rt {

std::unique_ptr<SdlAudioBackend> SdlAudioBackend::Open(std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    // Built before the device is opened because the callback needs its address as userdata. While
    // m_device is 0 the destructor makes no SDL calls, so the failure path below quits the
    // subsystem itself, exactly once.
    std::unique_ptr<SdlAudioBackend> backend(
        new SdlAudioBackend(0, SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : ""));
    SDL_AudioSpec want{};
    want.freq = kFrequency;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = kBufferFrames;
    want.callback = &SdlAudioBackend::Callback;
    want.userdata = backend.get();
    SDL_AudioSpec have{};
    // No allowed changes: SDL converts to whatever the hardware takes, so the
    // mixer always writes this one format.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    backend->m_device = device;
    // SDL opens devices paused; 0 unpauses this one and lets the callbacks begin.
    SDL_PauseAudioDevice(device, 0);
    return backend;
}

SdlAudioBackend::SdlAudioBackend(std::uint32_t device, std::string driver)
    : m_mixer(std::make_unique<AudioMixer>(kFrequency)),
      m_device(device),
      m_driver(std::move(driver)) {}

SdlAudioBackend::~SdlAudioBackend() {
    // The close has to happen in this body: the callback uses m_mixer, which is destroyed only
    // after the body ends.
    if (m_device != 0) {
        SDL_CloseAudioDevice(m_device);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

void SdlAudioBackend::Callback(void* self, std::uint8_t* stream, int len) {
    auto* backend = static_cast<SdlAudioBackend*>(self);
    // len is in bytes: 512 stereo frames arrive as 2048 bytes and make 1024 interleaved samples.
    const std::span<std::int16_t> out(reinterpret_cast<std::int16_t*>(stream),
                                      static_cast<std::size_t>(len) / sizeof(std::int16_t));
    backend->m_mixer->Mix(out);
}

void SdlAudioBackend::StartVoice(std::uint32_t id, const AudioClipPtr& clip, double startSeconds,
                                 const VoiceParams& params) {
    m_mixer->Start(id, clip, startSeconds, params);
}

void SdlAudioBackend::SetVoice(std::uint32_t id, const VoiceParams& params) {
    m_mixer->Set(id, params);
}

void SdlAudioBackend::StopVoice(std::uint32_t id) {
    m_mixer->Stop(id);
}

void SdlAudioBackend::SetListenerVolume(float volume) {
    m_mixer->SetListenerVolume(volume);
}

}  // namespace rt
