/*
 * Keeps package names in a sorted map while recording is on; repeats collapse into one entry.
 */
#include "framework/resource/ExpansionAssetsRecordTool.h"

namespace Engine::Framework {

void ExpansionAssetsRecordTool::Record(std::string_view packageName) {
    if (!IsRecording || packageName.empty()) {
        return;
    }
    _dicPackage.insert_or_assign(std::string(packageName), true);
}

}  // namespace Engine::Framework
