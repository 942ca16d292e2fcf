// Asset: something read out of an asset archive (or the built-in resources):
// a scene-object template, a text asset, an audio clip, a scene, the
// dependency manifest. Assets live outside the World: they are data, and a
// template becomes scene objects only when it is instantiated. A scene load
// never destroys an asset.
//
// Handles: assets are held through AssetPtr (shared ownership). The engine
// keeps a loaded asset in its archive's cache so that reading the same name
// again yields the same object, until the archive is closed or the asset is
// freed as unreferenced (AssetSystem::UnloadUnusedAssets). Closing an archive
// "with its objects" (AssetArchive::Unload(true)) marks every asset it loaded
// as unloaded: IsUnloaded() turns true and WeakRef<Asset> reads empty, while
// the memory stays valid for whoever still holds the AssetPtr.
//
// Kinds go by the resource path's extension (AssetKindForPath):
// ".prefab" templates, kSceneExtension scenes, ".wav" audio clips,
// everything else a text asset carrying the raw bytes.
//
// Thread rule: an asset's content is immutable after it was read, so any
// thread may read it; IsUnloaded and WeakRef are main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/Object.h"

namespace rt {

// The engine's scene-file extension.
inline constexpr std::string_view kSceneExtension = ".scene";
inline constexpr std::string_view kTemplateExtension = ".prefab";
inline constexpr std::string_view kAudioClipExtension = ".wav";

enum class AssetKind : std::uint8_t {
    Template,   // scene-object template (TemplateAsset)
    Text,       // raw bytes (TextAsset)
    AudioClip,  // raw WAV bytes (AudioClipAsset)
    Scene,      // a scene's objects (SceneAsset)
    Manifest,   // the dependency manifest (DependencyManifest)
};

const char* AssetKindName(AssetKind kind);
// The kind a resource path's extension gives (compared case-insensitively).
AssetKind AssetKindForPath(std::string_view resourcePath);
// True when the path ends with kSceneExtension (case-insensitively).
bool IsScenePath(std::string_view resourcePath);

class Asset : public Object {
public:
    Asset(const Asset&) = delete;
    ~Asset() override = default;

    AssetKind kind() const { return m_kind; }
    // The resource path it was read under (the entry name).
    const std::string& name() const { return m_name; }
    // True once its archive was closed with its objects, or it was freed.
    bool IsUnloaded() const { return IsDestroyRequested(); }

protected:
    Asset(AssetKind kind, std::string name) : m_kind(kind), m_name(std::move(name)) {}

private:
    friend class AssetArchive;
    friend class AssetCache;
    void MarkUnloaded() { MarkDestroyRequested(); }

    const AssetKind m_kind;
    const std::string m_name;
};

using AssetPtr = std::shared_ptr<Asset>;

// The asset as kind T, or none when it is none or of another kind.
template <typename T>
std::shared_ptr<T> AssetCast(const AssetPtr& asset) {
    return std::dynamic_pointer_cast<T>(asset);
}

// A text asset: the entry's bytes unchanged (no encoding assumed).
class TextAsset : public Asset {
public:
    TextAsset(std::string name, std::vector<std::uint8_t> bytes)
        : Asset(AssetKind::Text, std::move(name)), m_bytes(std::move(bytes)) {}

    std::span<const std::uint8_t> bytes() const { return m_bytes; }
    // The bytes as text (a copy).
    std::string text() const { return std::string(m_bytes.begin(), m_bytes.end()); }

private:
    const std::vector<std::uint8_t> m_bytes;
};

// An audio clip: the ".wav" file's bytes, not decoded yet. Decoding (format,
// channels, samples) belongs to the audio player; it reads bytes() and is
// the one place to add a decoder (see AudioClipAsset::IsRiffWave for the
// only check made here).
class AudioClipAsset : public Asset {
public:
    AudioClipAsset(std::string name, std::vector<std::uint8_t> bytes)
        : Asset(AssetKind::AudioClip, std::move(name)), m_bytes(std::move(bytes)) {}

    std::span<const std::uint8_t> bytes() const { return m_bytes; }
    // True when the bytes start like a RIFF/WAVE file. Nothing more is checked.
    bool IsRiffWave() const;

private:
    const std::vector<std::uint8_t> m_bytes;
};

}  // namespace rt
