// Animator and Animation: the model's animation players as plain data. The
// runtime plays nothing; these carry what game code and the model manifest
// read and set (controller, clip, speed, play state).
//
// Thread rule: main thread only. Owned by their scene object.
#pragma once

#include <string>

#include "runtime/components/Behaviour.h"

namespace rt {

// The state-machine animation controller of a model.
class Animator : public Cloneable<Animator, Behaviour> {
public:
    RT_TYPE_NAME("rt.Animator")

    std::string controllerName;
    float speed = 1.0f;
    bool applyRootMotion = false;
};

// The legacy clip player.
class Animation : public Cloneable<Animation, Behaviour> {
public:
    RT_TYPE_NAME("rt.Animation")

    std::string clipName;
    bool playAutomatically = true;

    // Starts `clip` (the default clip when empty); false when there is none.
    bool Play(const std::string& clip = {}) {
        const std::string& chosen = clip.empty() ? clipName : clip;
        m_playing = chosen;
        return !m_playing.empty();
    }
    void Stop() { m_playing.clear(); }
    bool isPlaying() const { return !m_playing.empty(); }
    const std::string& playingClip() const { return m_playing; }

private:
    std::string m_playing;
};

}  // namespace rt
