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
            if (missing != nullptr) {
                *missing = method;
            }
            return false;
        }
    }
    return true;
}

ScriptModule::ScriptModule(std::shared_ptr<rt::ScriptVm> vm, rt::ScriptRef object,
                           std::string typeName, std::function<void()> onReleased)
    : m_vm(std::move(vm)),
      m_object(object),
      m_onReleased(std::move(onReleased)),
      m_typeName(std::move(typeName)) {}

ScriptModule::~ScriptModule() {
    RunOnReleased();
    m_vm->Release(m_object);
}

void ScriptModule::RunOnReleased() {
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
    Call("Release");
    m_inited = false;
    RunOnReleased();
}

void ScriptModule::Call(const char* name, const rt::ScriptArg& arg) {
    const rt::ScriptStatus status = m_vm->CallMethod(m_object, name, arg);
    if (!status.ok) {
        LogUtils::LogError("[script] {0}:{1} failed: {2}", m_typeName, name, status.error);
    }
}

}  // namespace Engine::Framework
