// DataPathConfig: an overridable locator for per-language data files
// ("<folder>/data/bdata/[language/<lan>/]<name>.data").
#pragma once

#include <istream>
#include <memory>
#include <string>
#include <string_view>

namespace Engine::Framework {

class DataPathConfig {
public:
    DataPathConfig() : lanName("zh_cn") {}
    virtual ~DataPathConfig() = default;

    virtual void SetLanguage(std::string_view lan) { lanName = std::string(lan); }
    virtual std::string GetPersistentDataPath(std::string_view fileName, bool multiLan) const;
    virtual std::string GetStreamAssetsDataPath(std::string_view fileName, bool multiLan) const;
    // A readable stream over the file, owned by the caller. A path holding
    // "://" is fetched through the engine's web request on the calling
    // thread. Throws std::runtime_error when the file cannot be opened or the
    // request fails (never a stream of partial bytes).
    virtual std::unique_ptr<std::istream> SyncLoad(const std::string& filePath) const;

    std::string lanName;

private:
    std::string Build(const std::string& base, std::string_view fileName, bool multiLan) const;
};

}  // namespace Engine::Framework
