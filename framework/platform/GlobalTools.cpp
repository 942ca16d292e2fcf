/*
 * Joins the store prefix and package id into a URL the engine opens.
 */
#include "framework/platform/GlobalTools.h"

#include "runtime/Engine.h"

namespace Engine::Framework {

void GlobalTools::OpenAppStore() {
    rt::Engine::Get().application().OpenURL(std::string(kStoreUrlPrefix) + kStorePackageId);
}

}  // namespace Engine::Framework
