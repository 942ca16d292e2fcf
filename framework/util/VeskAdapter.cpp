#include "framework/util/VeskAdapter.h"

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

}  // namespace Engine::Framework
