// PatchModule: runs the LauncherController for as long as the launch takes,
// ticking it every frame; in the frame the controller reaches EnterGame it
// hands over to the game module.
//
// Thread rule: main thread. Ownership: the application controller owns the
// module; the controller is a singleton.
#pragma once

#include <functional>

#include "framework/core/IModule.h"

class PatchModule : public Engine::Framework::ModuleBase {
public:
    bool Inited() const override { return m_inited; }
    // Starts the launcher (entering VersionCheck at once).
    void Init(std::function<void()> onChangeFinishEvent) override;
    // Stops the launcher; the patch window stays open.
    void Release() override;
    void Update(float deltaTime) override;

private:
    bool m_inited = false;
    bool m_handedOver = false;
};
