// Constants: file names and folder words shared by the framework and the game code.
#pragma once

#include <string_view>

namespace Engine::Framework {

// Compile-time names and numbers, never instantiated for state. The texts are views of string
// literals, so they stay valid for the whole run and can be compared or passed without allocating;
// joining them into a path needs a std::string first.
struct Constants {
    static constexpr std::string_view APP_ID = "qd4012";
    static constexpr int RESOURCE_ALIVE_CHECK_INTERVAL = 1000;
    // Fractional, unlike the integer interval above, so arithmetic mixing the two is done in
    // floating point.
    static constexpr float RAW_ASSET_LIVE_TIME = 0.5f;
    static constexpr float REQUEST_LIVE_TIME = 0.5f;
    static constexpr std::string_view RES_MAPPING_NAME = "res_mapping.byte";
    static constexpr std::string_view ZFILE_BUNDLE_EXT = ".zip";
    static constexpr std::string_view SCRIPT_EXPORT_STRATEGY = "zfile_script_strategy.json";
    static constexpr std::string_view DATA_EXPORT_STRATEGY = "zfile_data_strategy.json";
    static constexpr std::string_view MAP_EXPORT_STRATEGY = "zfile_map_strategy.json";
    // Differs from RES_MAPPING_NAME in its extension as well as its prefix, so neither name can be
    // built from the other.
    static constexpr std::string_view SUB_RES_MAPPING_NAME = "sub_res_mapping.json";
    // This name and the next two share one stem and differ in extension alone; a rename has to
    // cover all three.
    static constexpr std::string_view ASSET_DEPENDENCE_FILE = "asset_dependence_asset.txt";
    static constexpr std::string_view ASSET_DEPENDENCE_BYTE = "asset_dependence_asset.byte";
    static constexpr std::string_view ASSET_DEPENDENCE_TRIETREE = "asset_dependence_asset.trietree";
    static constexpr std::string_view SPRITE_MAPPING_NAME = "sprite_mapping.json";
    static constexpr std::string_view SUB_SPRITE_MAPPING_NAME = "sub_sprite_mapping.json";
    static constexpr std::string_view AUDIO_BUNDLE_DIRECTORY_ROOT = "audio";
    static constexpr std::string_view ASSET_BUNDLE_DIRECTORY_ROOT = "asset";
    static constexpr std::string_view ASSET_DEPENDENCE = "asset_dependence.json";
    static constexpr std::string_view ASSET_BUNDLE_EXT = "";
    static constexpr std::string_view ASSET_EXPORT_STRATEGY = "asset_strategy.json";
    static constexpr std::string_view SYNC_LOAD_ASSETS = "sync_load_assets.json";
    static constexpr std::string_view SINGLE_BUNDLE_ASSET_MAPPING_FILE_NAME =
        "single_bundle_asset.json";
    static constexpr std::string_view DISTRIBUTED_RFILE_MAPPING_FILE_NAME =
        "distributed_rfile.json";
    // The same word as ZIP_PATH_TYPE_DATA below; the two are separate constants, so changing one
    // does not change the other.
    static constexpr std::string_view DATA_BUNDLE_DIRECTORY_ROOT = "tessels";
    // The capital matters on case-sensitive file systems.
    static constexpr std::string_view SCRIPT_BUNDLE_DIRECTORY_ROOT = "Lua";
    static constexpr std::string_view RESOURCE_EXPORT_STRATEGY = "rfile_resource_strategy.json";
    static constexpr std::string_view STAGE_RESOURCE_FILE = "resource";
    static constexpr std::string_view PLATFORM_AOS = "aos";
    static constexpr std::string_view PLATFORM_IOS = "ios";
    static constexpr std::string_view PLATFORM_WIN = "win";
    static constexpr std::string_view PLATFORM_OSX = "osx";
    // Relative and without a trailing slash, so a separator must be added before a file name.
    static constexpr std::string_view BUILD_CONFIG_ROOT = "_build/config";
    static constexpr std::string_view BUILD_STUB_ROOT = "_build/stub";
    static constexpr std::string_view ZIP_PATH_TYPE_SCRIPT = "script";
    static constexpr std::string_view ZIP_PATH_TYPE_DATA = "tessels";
    static constexpr std::string_view ZIP_PATH_TYPE_RESOURCE = "resource";
};

}  // namespace Engine::Framework
