// ParticleSystem: an effect emitter as plain data with a play state (the
// runtime emits nothing; game code starts, stops and finds effects).
//
// Thread rule: main thread only. Owned by its scene object.
#pragma once

#include "runtime/Component.h"

namespace rt {

class ParticleSystem : public Cloneable<ParticleSystem> {
public:
    RT_TYPE_NAME("rt.ParticleSystem")

    float duration = 5.0f;  // seconds of one cycle
    bool loop = true;
    bool playOnAwake = true;

    void Play() { m_playing = true; }
    void Stop() { m_playing = false; }
    bool isPlaying() const { return m_playing; }

protected:
    void Awake() override { m_playing = playOnAwake; }

private:
    bool m_playing = false;
};

}  // namespace rt
