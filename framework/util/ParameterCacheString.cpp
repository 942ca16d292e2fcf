/*
 * Names sit in one vector that only grows, and the index serves as the id, so an id stays valid
 * once issued. Finding an id by name is a linear scan.
 */
#include "framework/util/ParameterCacheString.h"

#include <algorithm>

#include "base/NoDestructor.h"

namespace Engine::Framework {

ParameterCacheString& ParameterCacheString::Instance() {
    static rt::NoDestructor<ParameterCacheString> instance;
    return *instance;
}

int ParameterCacheString::RegisterParameter(std::string_view paramName) {
    _ltParameters.emplace_back(paramName);
    return static_cast<int>(_ltParameters.size()) - 1;
}

// After registering "a", "b", "a" as 0, 1 and 2, looking up "a" gives 0, while id 2 still resolves
// to "a".
int ParameterCacheString::GetParameterId(std::string_view paramName) const {
    const auto it = std::find(_ltParameters.begin(), _ltParameters.end(), paramName);
    return it == _ltParameters.end() ? -1 : static_cast<int>(it - _ltParameters.begin());
}

std::optional<std::string> ParameterCacheString::GetParameterName(int paramId) const {
    if (paramId < 0 || static_cast<std::size_t>(paramId) >= _ltParameters.size()) {
        return std::nullopt;
    }
    return _ltParameters[static_cast<std::size_t>(paramId)];
}

}  // namespace Engine::Framework
