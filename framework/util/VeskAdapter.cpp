#include "framework/util/VeskAdapter.h"

#include <string.h>  // explicit_bzero

#include <utility>

namespace Engine::Framework {

std::unique_ptr<IVeskAdapter>& VeskAdapter::Adapter() {
    static std::unique_ptr<IVeskAdapter> adapter;
    return adapter;
}

void VeskAdapter::SetAdapter(std::unique_ptr<IVeskAdapter> adapter) {
    Adapter() = std::move(adapter);
}

bool VeskAdapter::IsAvailable() {
    return Adapter() != nullptr;
}

float VeskAdapter::GetHeightInPosition(float x, float z) {
    return Adapter() ? Adapter()->GetHeightInPosition(x, z) : 0.0f;
}

rt::Quaternion VeskAdapter::GetSunRotation(float timerScale) {
    return Adapter() ? Adapter()->GetSunRotation(timerScale) : rt::Quaternion::identity();
}

const char* VeskAdapter::HiddenWordDecompress_get(std::string_view type) {
    return Adapter() ? Adapter()->HiddenWordDecompress_get(type) : nullptr;
}

void WipeSecret(std::string& secret) {
    if (!secret.empty()) {
        explicit_bzero(secret.data(), secret.size());
    }
    secret.clear();
}

ScopedPackagePassword::ScopedPackagePassword() {
    if (const char* text = VeskAdapter::HiddenWordDecompress_get("data"); text != nullptr) {
        m_text = text;
    }
}

}  // namespace Engine::Framework
