/*
 * Replaces the base class's throwing Vibrate with one that just logs.
 */
#include "framework/platform/IOSFunctionLinker.h"

#include "framework/util/LogUtils.h"

namespace Engine::Framework {

void IOSFunctionLinker::Vibrate() {
    LogUtils::Log("vibrateStyle: {0}", 3);
}

}  // namespace Engine::Framework
