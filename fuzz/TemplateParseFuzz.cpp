// Parses arbitrary bytes as a scene-object template and as a scene, and
// instantiates what parses (then destroys it). Parsing must refuse or
// accept without deep recursion; building must not crash on any field.
#include <cstdint>
#include <span>
#include <string>

#include "runtime/Engine.h"
#include "runtime/assets/SceneAsset.h"
#include "runtime/assets/TemplateAsset.h"

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    rt::Engine::Get().console().SetEnabled(false);  // every rejected input logs a line
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    std::string error;
    if (const auto t = rt::TemplateAsset::Parse("Assets/F/package_f/f.prefab", bytes, error)) {
        if (rt::GameObject* o = t->Instantiate()) {
            rt::Destroy(o);
        }
    }
    if (const auto s = rt::SceneAsset::Parse("Assets/F/f.scene", bytes, error)) {
        s->Build();
        rt::Engine::Get().world().DestroyAll();
    }
    return 0;
}
