// The two entry objects the engine creates from the scenes.
//
// EmptyMain (boot scene): loads the main scene and shows the busy indicator.
// Main (main scene): configures the engine, survives scene loads and forwards
// every frame and lifecycle event to AppController.
#pragma once

#include "runtime/Component.h"

class EmptyMain : public rt::Component {
public:
    RT_TYPE_NAME("EmptyMain")
    static constexpr const char* kMainSceneName = "Main";

protected:
    void Start() override;
};

class Main : public rt::Component {
public:
    RT_TYPE_NAME("Main")
    static constexpr int kTargetFrameRate = 120;

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void LateUpdate() override;
    void FixedUpdate() override;
    void OnApplicationFocus(bool focus) override;
    void OnApplicationPause(bool pause) override;
    void OnApplicationQuit() override;
};

// Registers the boot scene ("Boot", holding EmptyMain) and the main scene
// ("Main", holding Main) with the world.
void RegisterAppScenes();
inline constexpr const char* kBootSceneName = "Boot";
