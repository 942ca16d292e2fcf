/*
 * Tracks a player's clip position from the clock and mirrors each change to the audio backend,
 * without ever reading a position back. While playing, the position is m_position plus the time
 * since m_markMicros times the pitch; otherwise m_position alone holds it. Setters that affect
 * this sum call Fold first, then change the value, then PushParams. State must be updated before
 * Params is called, since the paused flag is derived from it.
 */
#include "runtime/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "runtime/Engine.h"
#include "runtime/audio/AudioSystem.h"

namespace rt {

AudioSource::AudioSource() : m_voice(AudioSystem::Get().NewVoiceId()) {}

// State and position are left at their defaults, and the copy takes its own voice id; with a
// shared id, stopping one player would silence the other.
AudioSource::AudioSource(const AudioSource& other)
    : Component(other),
      playOnAwake(other.playOnAwake),
      m_clip(other.m_clip),
      m_loop(other.m_loop),
      m_pitch(other.m_pitch),
      m_volume(other.m_volume),
      m_ignoreListenerVolume(other.m_ignoreListenerVolume),
      m_voice(AudioSystem::Get().NewVoiceId()) {}

AudioSource::~AudioSource() {
    if (m_state != State::Stopped) {
        AudioSystem::Get().backend().StopVoice(m_voice);
    }
}

std::unique_ptr<Component> AudioSource::Clone() const {
    return std::make_unique<AudioSource>(*this);
}

std::int64_t AudioSource::NowMicros() {
    return Engine::Get().clock().NowMicros();
}

double AudioSource::Position() const {
    if (m_state != State::Playing) {
        return m_position;
    }
    // From 1.0 s at pitch 1.5, two seconds of clock time give 1.0 + 2 * 1.5 = 4.0 s.
    return m_position + static_cast<double>(NowMicros() - m_markMicros) / 1e6 * m_pitch;
}

void AudioSource::Fold() {
    if (m_state == State::Playing) {
        // Read before the mark moves, otherwise the elapsed time would be lost.
        m_position = Position();
        m_markMicros = NowMicros();
        if (m_clip && m_loop && m_clip->length() > 0.0f) {
            m_position = std::fmod(m_position, static_cast<double>(m_clip->length()));
        }
    }
}

VoiceParams AudioSource::Params() const {
    return VoiceParams{m_volume, m_pitch, m_loop, m_ignoreListenerVolume, m_state == State::Paused};
}

void AudioSource::PushParams() {
    if (m_state != State::Stopped) {
        AudioSystem::Get().backend().SetVoice(m_voice, Params());
    }
}

void AudioSource::SetClip(AudioClipPtr clip) {
    Stop();
    m_clip = std::move(clip);
}

void AudioSource::SetLoop(bool loop) {
    // Wraps the position while the old loop setting still holds. A 2 s clip looped for 5 s folds
    // to 1 s; unfolded, turning the loop off would make it count as finished.
    Fold();
    m_loop = loop;
    PushParams();
}

void AudioSource::SetPitch(float pitch) {
    // Time already played must be counted at the old pitch: 2 s at pitch 1 would otherwise turn
    // into 4 s on a change to pitch 2.
    Fold();
    m_pitch = std::isfinite(pitch) ? std::clamp(pitch, 0.0f, kMaxPitch) : 1.0f;
    PushParams();
}

void AudioSource::SetVolume(float volume) {
    m_volume = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
    PushParams();
}

void AudioSource::SetIgnoreListenerVolume(bool ignore) {
    m_ignoreListenerVolume = ignore;
    PushParams();
}

void AudioSource::Play() {
    if (!m_clip) {
        return;
    }
    m_state = State::Playing;
    m_position = 0.0;
    m_markMicros = NowMicros();
    AudioSystem::Get().backend().StartVoice(m_voice, m_clip, 0.0, Params());
}

void AudioSource::Pause() {
    if (m_state != State::Playing) {
        return;
    }
    Fold();
    m_state = State::Paused;
    PushParams();
}

void AudioSource::UnPause() {
    if (m_state != State::Paused) {
        return;
    }
    m_state = State::Playing;
    // Restarts the measurement so that the time spent paused is not counted.
    m_markMicros = NowMicros();
    PushParams();
}

void AudioSource::Stop() {
    if (m_state == State::Stopped) {
        return;
    }
    m_state = State::Stopped;
    m_position = 0.0;
    AudioSystem::Get().backend().StopVoice(m_voice);
}

bool AudioSource::isPlaying() const {
    if (m_state != State::Playing || !m_clip) {
        return false;
    }
    return m_loop || Position() < static_cast<double>(m_clip->length());
}

float AudioSource::time() const {
    if (!m_clip || m_state == State::Stopped) {
        return 0.0f;
    }
    const double length = m_clip->length();
    const double position = Position();
    if (m_loop) {
        return length > 0.0 ? static_cast<float>(std::fmod(position, length)) : 0.0f;
    }
    // Position keeps growing past the end of a clip that does not loop, so the end is detected
    // here rather than by a state change.
    return position < length ? static_cast<float>(position) : 0.0f;
}

float AudioSource::audibleVolume() const {
    if (!isPlaying()) {
        return 0.0f;
    }
    return m_ignoreListenerVolume ? m_volume : m_volume * AudioSystem::Get().listenerVolume();
}

void AudioSource::OnEnable() {
    if (playOnAwake) {
        Play();
    }
}

void AudioSource::OnDisable() {
    Stop();
}

void AudioSource::OnDestroy() {
    Stop();
}

}  // namespace rt
