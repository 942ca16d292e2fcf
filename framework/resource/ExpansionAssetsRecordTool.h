// ExpansionAssetsRecordTool: while recording, remembers the name of every
// archive the loader opens (and "assetbundle" when the dependency manifest is
// opened on demand), so tools can list the archives one run of the game
// touched.
//
// Thread rule: main thread only.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace Engine::Framework {

class ExpansionAssetsRecordTool {
public:
    static inline bool IsRecording = false;

    // Adds the name (empty names are ignored). Does nothing while not recording.
    static void Record(std::string_view packageName);
    static void Clear() { _dicPackage.clear(); }
    static const std::map<std::string, bool, std::less<>>& Packages() { return _dicPackage; }

private:
    static inline std::map<std::string, bool, std::less<>> _dicPackage;
};

}  // namespace Engine::Framework
