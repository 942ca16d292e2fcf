// ParameterCacheString: a registry mapping parameter names to small integer
// ids (a name's id is its position; duplicates are kept).
//
// Thread rule: main thread only (no lock).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rt {
template <typename T>
class NoDestructor;
}

namespace Engine::Framework {

class ParameterCacheString {
public:
    static ParameterCacheString& Instance();

    ParameterCacheString(const ParameterCacheString&) = delete;
    ParameterCacheString& operator=(const ParameterCacheString&) = delete;

    // Appends the name and returns its position.
    int RegisterParameter(std::string_view paramName);
    // The position of the first equal name (ordinal), -1 when absent.
    int GetParameterId(std::string_view paramName) const;
    // The name at that position; nullopt for a negative or too large id.
    std::optional<std::string> GetParameterName(int paramId) const;
    int ParameterCount() const { return static_cast<int>(_ltParameters.size()); }

private:
    template <typename T>
    friend class rt::NoDestructor;
    ParameterCacheString() { _ltParameters.reserve(128); }

    std::vector<std::string> _ltParameters;
};

}  // namespace Engine::Framework
