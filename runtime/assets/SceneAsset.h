// SceneAsset: a scene read from an archive entry ending in kSceneExtension:
// its root scene objects in the template node form (TemplateAsset.h).
//   { "roots": [ { "name": "Board", "components": [...], "children": [...] } ] }
// The scene's name is the entry's file name without folders and extension.
//
// Thread rule: Parse on any thread; immutable afterwards.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/assets/Asset.h"
#include "runtime/assets/TemplateAsset.h"

namespace rt {

// The scene name of a scene path ("a/b/Main.scene" -> "Main"); empty when the
// path is not a scene path.
std::string SceneNameOfPath(std::string_view scenePath);

class SceneAsset : public Asset {
public:
    static std::shared_ptr<SceneAsset> Parse(std::string name, std::span<const std::uint8_t> bytes,
                                             std::string& error);

    SceneAsset(std::string name, std::vector<TemplateNode> roots);

    const std::string& sceneName() const { return m_sceneName; }
    const std::vector<TemplateNode>& roots() const { return m_roots; }
    // Builds every root in the World (main thread only).
    void Build() const;

private:
    const std::string m_sceneName;
    const std::vector<TemplateNode> m_roots;
};

}  // namespace rt
