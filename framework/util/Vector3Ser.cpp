#include "framework/util/Vector3Ser.h"

#include <fmt/format.h>

namespace Engine::Framework {

std::string Vector3Ser::ToString() const {
    return fmt::format("({},{},{})", x, y, z);
}

std::string QuaternionSer::ToString() const {
    return fmt::format("({},{},{},{})", w, x, y, z);
}

}  // namespace Engine::Framework
