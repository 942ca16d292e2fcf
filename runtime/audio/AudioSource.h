// AudioSource: the engine's audio player, a component playing one clip.
//
// Settings: clip, loop, pitch (speed; clamped to [0, 3], no reverse play),
// volume ([0, 1]), playOnAwake (play whenever the component becomes active
// and enabled, so a pooled instance plays again each time it is handed
// out), ignoreListenerVolume (the global listener volume does not scale it;
// the music uses this).
//
// State and time are kept here, exactly, on the runtime clock's real time
// (Clock::NowMicros): time() is the clip position in seconds, advancing by
// pitch per second while playing; a looping clip wraps, any other stops at
// its end (isPlaying() false, time() back to 0). Pause keeps the position,
// UnPause goes on from it, Stop and Play start over. The backend chosen in
// AudioSystem only renders what the player says; becoming inactive or
// disabled stops the player, as the engine does.
//
// Template fields (ComponentFactory): "clip" (resource path of a ".wav"
// asset, read from the open archives), "loop", "pitch", "volume",
// "playOnAwake", "ignoreListenerVolume".
//
// Thread rule: main thread only. A copy (template instance) is a separate
// player with the same settings, stopped.
#pragma once

#include <cstdint>
#include <string_view>

#include "runtime/Component.h"
#include "runtime/audio/AudioClip.h"
#include "runtime/audio/AudioMixer.h"

namespace rt {

class AudioSource : public Component {
public:
    RT_TYPE_NAME("rt.AudioSource")

    static constexpr float kMaxPitch = 3.0f;

    AudioSource();
    AudioSource(const AudioSource& other);
    AudioSource& operator=(const AudioSource&) = delete;
    ~AudioSource() override;
    std::unique_ptr<Component> Clone() const override;

    const AudioClipPtr& clip() const { return m_clip; }
    // A new clip stops the player.
    void SetClip(AudioClipPtr clip);
    bool loop() const { return m_loop; }
    void SetLoop(bool loop);
    float pitch() const { return m_pitch; }
    void SetPitch(float pitch);
    float volume() const { return m_volume; }
    void SetVolume(float volume);
    bool playOnAwake = true;
    bool ignoreListenerVolume() const { return m_ignoreListenerVolume; }
    void SetIgnoreListenerVolume(bool ignore);

    void Play();
    void Pause();
    void UnPause();
    void Stop();
    // Playing: started, not paused, not at the end of a clip that does not loop.
    bool isPlaying() const;
    bool isPaused() const { return m_state == State::Paused; }
    // Seconds into the clip.
    float time() const;
    // The volume it sounds at: volume × the listener volume unless ignored,
    // 0 when not playing.
    float audibleVolume() const;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    enum class State { Stopped, Playing, Paused };
    // Unwrapped clip position in seconds now.
    double Position() const;
    // Folds the running time into m_position before a setting changes it.
    void Fold();
    VoiceParams Params() const;
    void PushParams();
    static std::int64_t NowMicros();

    AudioClipPtr m_clip;
    bool m_loop = false;
    float m_pitch = 1.0f;
    float m_volume = 1.0f;
    bool m_ignoreListenerVolume = false;
    State m_state = State::Stopped;
    double m_position = 0.0;        // s of clip time at m_markMicros
    std::int64_t m_markMicros = 0;  // clock time of the last fold while playing
    std::uint32_t m_voice;
};

}  // namespace rt
