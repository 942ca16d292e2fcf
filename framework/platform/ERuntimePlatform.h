// ERuntimePlatform: the framework's own list of platforms (32-bit values as
// stored by the game code), and their pairing with the engine's platform
// identifiers. Members the engine has no identifier for stay unpaired.
#pragma once

#include <cstdint>
#include <optional>

#include "runtime/Application.h"

namespace Engine::Framework {

enum class ERuntimePlatform : std::int32_t {
    Current = 0,
    OSXEditor = 1,
    OSXPlayer = 2,
    WindowsPlayer = 3,
    WindowsEditor = 7,
    IPhonePlayer = 8,
    Android = 11,
    LinuxPlayer = 13,
    LinuxEditor = 15,
    WebGLPlayer = 16,
    WSAPlayerX86 = 18,
    WSAPlayerX64 = 20,
    WSAPlayerARM = 22,
    PS4 = 28,
    XboxOne = 30,
    tvOS = 33,
    Switch = 34,
    Lumin = 35,
};

// Every member other than Current, in the order of the list.
inline constexpr ERuntimePlatform kAllRuntimePlatforms[] = {
    ERuntimePlatform::OSXEditor,     ERuntimePlatform::OSXPlayer,
    ERuntimePlatform::WindowsPlayer, ERuntimePlatform::WindowsEditor,
    ERuntimePlatform::IPhonePlayer,  ERuntimePlatform::Android,
    ERuntimePlatform::LinuxPlayer,   ERuntimePlatform::LinuxEditor,
    ERuntimePlatform::WebGLPlayer,   ERuntimePlatform::WSAPlayerX86,
    ERuntimePlatform::WSAPlayerX64,  ERuntimePlatform::WSAPlayerARM,
    ERuntimePlatform::PS4,           ERuntimePlatform::XboxOne,
    ERuntimePlatform::tvOS,          ERuntimePlatform::Switch,
    ERuntimePlatform::Lumin,
};

// The engine's identifier of a platform member; none for Current and for
// platforms the engine does not know.
inline std::optional<rt::RuntimePlatform> EnginePlatformOf(ERuntimePlatform platform) {
    switch (platform) {
        case ERuntimePlatform::OSXEditor:
            return rt::RuntimePlatform::OSXEditor;
        case ERuntimePlatform::OSXPlayer:
            return rt::RuntimePlatform::OSXPlayer;
        case ERuntimePlatform::WindowsPlayer:
            return rt::RuntimePlatform::WindowsPlayer;
        case ERuntimePlatform::WindowsEditor:
            return rt::RuntimePlatform::WindowsEditor;
        case ERuntimePlatform::IPhonePlayer:
            return rt::RuntimePlatform::IPhonePlayer;
        case ERuntimePlatform::Android:
            return rt::RuntimePlatform::Android;
        case ERuntimePlatform::LinuxPlayer:
            return rt::RuntimePlatform::LinuxPlayer;
        case ERuntimePlatform::LinuxEditor:
            return rt::RuntimePlatform::LinuxEditor;
        default:
            return std::nullopt;
    }
}

}  // namespace Engine::Framework
