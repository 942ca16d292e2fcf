/*
 * Derives an asset's kind from the ending of its path and tests audio bytes for a WAVE header. The
 * path functions share one case-insensitive suffix comparison, and a path that matches no known
 * ending counts as text.
 */
#include "runtime/assets/Asset.h"

#include <algorithm>
#include <cctype>

namespace rt {
namespace {

bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
    // Keeps the subtraction below from stepping before the start of a short text.
    if (text.size() < suffix.size()) {
        return false;
    }
    return std::equal(suffix.begin(), suffix.end(), text.end() - suffix.size(), [](char a, char b) {
        // tolower is undefined for a negative char, hence the casts.
        return std::tolower(static_cast<unsigned char>(a)) ==
               std::tolower(static_cast<unsigned char>(b));
    });
}

}  // namespace

const char* AssetKindName(AssetKind kind) {
    switch (kind) {
        case AssetKind::Template:
            return "Template";
        case AssetKind::Text:
            return "Text";
        case AssetKind::AudioClip:
            return "AudioClip";
        case AssetKind::Scene:
            return "Scene";
        case AssetKind::Manifest:
            return "Manifest";
    }
    return "Unknown";
}

AssetKind AssetKindForPath(std::string_view resourcePath) {
    if (EndsWithNoCase(resourcePath, kTemplateExtension)) {
        return AssetKind::Template;
    }
    if (EndsWithNoCase(resourcePath, kSceneExtension)) {
        return AssetKind::Scene;
    }
    if (EndsWithNoCase(resourcePath, kAudioClipExtension)) {
        return AssetKind::AudioClip;
    }
    // Manifest is not returned here; ParseAssetBytes picks it out by name first.
    return AssetKind::Text;
}

bool IsScenePath(std::string_view resourcePath) {
    return EndsWithNoCase(resourcePath, kSceneExtension);
}

bool AudioClipAsset::IsRiffWave() const {
    constexpr std::string_view kRiff = "RIFF";
    constexpr std::string_view kWave = "WAVE";
    // Twelve bytes cover both tags, at 0 to 3 and 8 to 11; the size field between them is not
    // compared.
    return m_bytes.size() >= 12 && std::equal(kRiff.begin(), kRiff.end(), m_bytes.begin()) &&
           std::equal(kWave.begin(), kWave.end(), m_bytes.begin() + 8);
}

}  // namespace rt
