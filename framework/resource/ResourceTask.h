// ResourceTask: one piece of asynchronous work of the resource manager,
// queued by priority and run under its running limit. Two kinds:
// - ResourceTaskFromBundle loads the record's asset through the loader;
// - ResourceTaskFromResource delivers the callbacks of a record whose asset
//   is loaded (it occupies a running slot only during its Start).
// A task finishes by calling back into the manager, which takes it off its
// lists.
//
// Ownership: shared; the manager's lists and the loader's callback hold it.
// Thread rule: main thread only.
#pragma once

#include <memory>

#include "framework/resource/ResourceInfo.h"

namespace Engine::Framework {

class ResourceManagerBasic;

class ResourceTask : public std::enable_shared_from_this<ResourceTask> {
public:
    // Throws std::invalid_argument "ResourceInfo can not be null!" for none.
    ResourceTask(ResourceManagerBasic& manager, std::shared_ptr<ResourceInfo> resource);
    virtual ~ResourceTask() = default;
    ResourceTask(const ResourceTask&) = delete;
    ResourceTask& operator=(const ResourceTask&) = delete;

    const std::shared_ptr<ResourceInfo>& Resource() const { return _resource; }
    virtual void Start() = 0;

protected:
    ResourceManagerBasic& m_manager;
    std::shared_ptr<ResourceInfo> _resource;
};

class ResourceTaskFromBundle final : public ResourceTask {
public:
    using ResourceTask::ResourceTask;
    void Start() override;
};

class ResourceTaskFromResource final : public ResourceTask {
public:
    using ResourceTask::ResourceTask;
    // Reports progress (1.0, 10), delivers the callbacks (an error thrown by
    // one is logged and the others still run), then finishes.
    void Start() override;
};

}  // namespace Engine::Framework
