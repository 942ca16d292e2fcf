/*
 * Runs the two stages of an asynchronous request. The bundle task stores the loader's answer in
 * the record and reports to the manager, which queues the resource task to run the callbacks in a
 * later pass.
 */
#include "framework/resource/ResourceTask.h"

#include <exception>
#include <stdexcept>
#include <string>

#include "framework/resource/LoaderManagerBasic.h"
#include "framework/resource/ResourceManagerBasic.h"
#include "framework/util/LogUtils.h"
#include "base/StackTrace.h"

namespace Engine::Framework {

ResourceTask::ResourceTask(ResourceManagerBasic& manager, std::shared_ptr<ResourceInfo> resource)
    : m_manager(manager), _resource(std::move(resource)) {
    if (!_resource) {
        throw std::invalid_argument("ResourceInfo can not be null!");
    }
}

void ResourceTaskFromBundle::Start() {
    // The loader's callback holds this pointer, so the task outlives its removal from the
    // manager's lists when its record is unloaded during the load.
    const std::shared_ptr<ResourceTask> self = shared_from_this();
    ResourceManagerBasic& manager = m_manager;
    LoaderManager::Instance().LoadResource(
        _resource->strPath,
        [self, &manager](const std::string& /*path*/, const rt::AssetPtr& obj) {
            // Must be set before the manager is told, which reads a null RawObject as a failed
            // load.
            self->Resource()->RawObject = obj;
            manager.OnResourceLoadTaskFinish(self);
        },
        true);
}

void ResourceTaskFromResource::Start() {
    const std::shared_ptr<ResourceTask> self = shared_from_this();
    LoaderManager::Instance().UpdateLoadProgress(1.0f, AbstractLoaderManager::LOAD_TYPE_ASSET);
    const std::string& path = _resource->strPath;
    _resource->BroadcastLoaded([&path](const std::exception_ptr& error) {
        // Stays as the text when the thrown object is not a std::exception.
        std::string message = "unknown error";
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            message = e.what();
        } catch (...) {
        }
        LogUtils::LogError("ResourceTaskFromResource path:" + path);
        LogUtils::LogError("ResourceTaskFromResource error " + message + " " +
                           rt::CurrentStackTrace());
    });
    m_manager.FinishInstanceTask(self);
}

}  // namespace Engine::Framework
