// ScriptModule: an IModule whose operations run in a Lua object. Init,
// Release, the frame calls, focus, pause and the other notifications are
// forwarded as method calls on the object (obj:Init(callback),
// obj:Update(dt), obj:OnApplicationFocus(focus), ...); a method the object
// does not define is skipped. Every call is protected: a Lua error is
// logged through LogUtils with the Lua traceback and the frame goes on.
//
// A Lua object is a module when Init and Update are functions on it
// (IsModule); the other methods are optional.
//
// Thread rule: main thread only.
// Ownership: the module shares the interpreter with whoever created the
// object and releases its reference to the object when destroyed; the
// callback handed to Init is owned by the interpreter from then on. The
// onReleased action (the host's clean-up of what the code registered) runs
// once: after the object's Release, or at destruction when never released.
//
// Code the interpreter stopped (it kept spending the frame's instruction
// budget) gets no more calls: the module logs it once and runs onStopped,
// from inside the frame call that noticed it (a module change from there is
// safe: the controller destroys the old module at the end of the frame).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "framework/core/IModule.h"
#include "runtime/ScriptVm.h"

namespace Engine::Framework {

class ScriptModule : public IModule {
public:
    // Whether `object` has the methods a module needs; `missing` names the
    // first one it lacks.
    static bool IsModule(rt::ScriptVm& vm, rt::ScriptRef object, std::string* missing);

    // REQUIRES: vm is set and IsModule(*vm, object).
    ScriptModule(std::shared_ptr<rt::ScriptVm> vm, rt::ScriptRef object, std::string typeName,
                 std::function<void()> onReleased = {},
                 std::function<void(const std::string& reason)> onStopped = {});
    ~ScriptModule() override;
    ScriptModule(const ScriptModule&) = delete;
    ScriptModule& operator=(const ScriptModule&) = delete;

    // True from Init until Release.
    bool Inited() const override { return m_inited; }
    void Init(std::function<void()> onChangeFinishEvent) override;
    void Release() override;
    void OnChangeModuleFinished() override { Call("OnChangeModuleFinished"); }
    void OnSceneLoaded() override { Call("OnSceneLoaded"); }
    void Update(float deltaTime) override { Call("Update", static_cast<double>(deltaTime)); }
    void LateUpdate(float deltaTime) override {
        Call("LateUpdate", static_cast<double>(deltaTime));
    }
    void FixedUpdate(float deltaTime) override {
        Call("FixedUpdate", static_cast<double>(deltaTime));
    }
    void OnApplicationFocus(bool focus) override { Call("OnApplicationFocus", focus); }
    void OnApplicationPause(bool pause) override { Call("OnApplicationPause", pause); }
    void OnApplicationQuit() override { Call("OnApplicationQuit"); }
    void OnDrawGizmos() override { Call("OnDrawGizmos"); }
    void OnGUI() override { Call("OnGUI"); }

    const std::string& TypeName() const { return m_typeName; }

private:
    // Runs object:name(arg); a failure is logged with its traceback.
    void Call(const char* name, const rt::ScriptArg& arg = {});

    void RunOnReleased();
    void NoticeStop();

    const std::shared_ptr<rt::ScriptVm> m_vm;
    rt::ScriptRef m_object;
    std::function<void()> m_onReleased;
    std::function<void(const std::string&)> m_onStopped;
    bool m_stopNoticed = false;
    bool m_releasing = false;
    const std::string m_typeName;
    bool m_inited = false;
};

}  // namespace Engine::Framework
