#include "framework/data/DataPathConfig.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "framework/data/PathTools.h"
#include "runtime/WebRequest.h"

namespace Engine::Framework {

std::string DataPathConfig::Build(const std::string& base, std::string_view fileName,
                                  bool multiLan) const {
    std::string path = base;
    if (multiLan) {
        path += "/data/bdata/language/";
        path += lanName;
        path += "/";
    } else {
        path += "/data/bdata/";
    }
    path += fileName;
    path += ".data";
    return path;
}

std::string DataPathConfig::GetPersistentDataPath(std::string_view fileName, bool multiLan) const {
    return Build(PathTools::PersistentDataPath(), fileName, multiLan);
}

std::string DataPathConfig::GetStreamAssetsDataPath(std::string_view fileName,
                                                    bool multiLan) const {
    return Build(PathTools::StreamingAssetsPath(), fileName, multiLan);
}

std::unique_ptr<std::istream> DataPathConfig::SyncLoad(const std::string& filePath) const {
    if (filePath.find("://") != std::string::npos) {
        const auto request = rt::WebRequest::GetAndWait(filePath);
        if (!request->succeeded()) {
            throw std::runtime_error("cannot load " + filePath + ": " + request->error());
        }
        return std::make_unique<std::istringstream>(request->text(), std::ios::binary);
    }
    auto file = std::make_unique<std::ifstream>(filePath, std::ios::binary);
    if (!file->is_open()) {
        throw std::runtime_error("cannot open " + filePath);
    }
    return file;
}

}  // namespace Engine::Framework
