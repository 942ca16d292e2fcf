/*
 * Turns a RuntimePlatform into its text through a switch over string literals, so the returned
 * pointer stays valid for the whole run and the caller must not free it.
 */
#include "runtime/Application.h"

namespace rt {

const char* RuntimePlatformName(RuntimePlatform platform) {
    switch (platform) {
        case RuntimePlatform::LinuxPlayer:
            return "LinuxPlayer";
        case RuntimePlatform::LinuxEditor:
            return "LinuxEditor";
        case RuntimePlatform::WindowsPlayer:
            return "WindowsPlayer";
        case RuntimePlatform::WindowsEditor:
            return "WindowsEditor";
        case RuntimePlatform::OSXPlayer:
            return "OSXPlayer";
        case RuntimePlatform::OSXEditor:
            return "OSXEditor";
        case RuntimePlatform::Android:
            return "Android";
        case RuntimePlatform::IPhonePlayer:
            return "IPhonePlayer";
        // Reached by a value outside the enumerators, so callers never get null.
        default:
            return "Unknown";
    }
}

}  // namespace rt
