/*
 * Forwards the module operations to a script object through one path, Call, which logs a failed
 * call and then looks whether the interpreter has stopped. Release and the destructor both go
 * through RunOnReleased, so the host's clean-up runs once, whichever comes first. After a stop,
 * Call no longer enters the script and NoticeStop reports it a single time.
 */
#include "framework/core/ScriptModule.h"

#include <utility>

#include "framework/util/LogUtils.h"

namespace Engine::Framework {

namespace {

constexpr const char* kRequiredMethods[] = {"Init", "Update"};

}  // namespace

bool ScriptModule::IsModule(rt::ScriptVm& vm, rt::ScriptRef object, std::string* missing) {
    for (const char* method : kRequiredMethods) {
        if (!vm.HasMethod(object, method)) {
            // The order of kRequiredMethods decides the name: an object lacking both methods
            // reports "Init".
            if (missing != nullptr) {
                *missing = method;
            }
            return false;
        }
    }
    return true;
}

ScriptModule::ScriptModule(std::shared_ptr<rt::ScriptVm> vm, rt::ScriptRef object,
                           std::string typeName, std::function<void()> onReleased,
                           std::function<void(const std::string&)> onStopped)
    : m_vm(std::move(vm)),
      m_object(object),
      m_onReleased(std::move(onReleased)),
      m_onStopped(std::move(onStopped)),
      m_typeName(std::move(typeName)) {}

ScriptModule::~ScriptModule() {
    RunOnReleased();
    m_vm->Release(m_object);
}

void ScriptModule::RunOnReleased() {
    // Taken out and cleared before the call, so a nested or later call finds it empty and does
    // nothing.
    std::function<void()> onReleased = std::move(m_onReleased);
    m_onReleased = nullptr;
    if (onReleased) {
        onReleased();
    }
}

void ScriptModule::Init(std::function<void()> onChangeFinishEvent) {
    m_inited = true;
    Call("Init", std::move(onChangeFinishEvent));
}

void ScriptModule::Release() {
    // Keeps a stop noticed during the object's own Release from running onStopped while the module
    // is already being let go.
    m_releasing = true;
    Call("Release");
    m_releasing = false;
    // What the code used against its limits (docs/scripting.md).
    LogUtils::Log(
        "[script] {0} used at most {1} instructions in a frame, {2} in one call and {3} bytes of "
        "script memory",
        m_typeName, m_vm->PeakFrameInstructions(), m_vm->PeakCallInstructions(),
        m_vm->PeakMemory());
    m_inited = false;
    RunOnReleased();
}

void ScriptModule::Call(const char* name, const rt::ScriptArg& arg) {
    if (!m_vm->IsStopped()) {
        const rt::Status status = m_vm->CallMethod(m_object, name, arg);
        if (!status.ok()) {
            LogUtils::LogError("[script] {0}:{1} failed: {2}", m_typeName, name, status.message());
        }
    }
    // Tested again after the call, because that call may be the one that made the interpreter
    // stop.
    if (m_vm->IsStopped()) {
        NoticeStop();
    }
}

void ScriptModule::NoticeStop() {
    if (m_stopNoticed || m_releasing) {
        return;
    }
    // Set before onStopped runs, so a call that comes back into this module does not report the
    // stop twice.
    m_stopNoticed = true;
    LogUtils::LogError("[script] {0} stopped: {1}", m_typeName, m_vm->StopReason());
    std::function<void(const std::string&)> onStopped = std::move(m_onStopped);
    m_onStopped = nullptr;
    if (onStopped) {
        const std::string reason = m_vm->StopReason();  // this module may go inside
        onStopped(reason);
    }
}

}  // namespace Engine::Framework
