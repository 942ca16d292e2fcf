#include "runtime/assets/SceneManager.h"

#include "runtime/Engine.h"
#include "runtime/assets/ArchiveImpl.h"
#include "runtime/assets/AssetArchive.h"
#include "runtime/assets/SceneAsset.h"

namespace rt {

// Reads the scene on the I/O thread, has the World build it at the end of
// the frame, and is done at the pass after that.
class SceneLoadOperation : public AsyncOperation {
public:
    SceneLoadOperation(std::string sceneName, LoadSceneMode mode, AssetArchivePtr archive,
                       std::string entry)
        : m_sceneName(std::move(sceneName)),
          m_mode(mode),
          m_archive(std::move(archive)),
          m_entry(std::move(entry)) {}

protected:
    bool HasWork() const override { return m_archive != nullptr; }
    void RunWork() override {
        m_read = m_archive->m_impl->Read(m_entry, m_error);
        SetProgress(0.9f);
    }
    bool Finish() override {
        World& world = Engine::Get().world();
        const bool additive = m_mode == LoadSceneMode::Additive;
        if (m_archive == nullptr) {  // a scene registered with the World
            world.LoadScene(
                m_sceneName, [name = m_sceneName] { Engine::Get().world().BuildRegistered(name); },
                additive);
            return false;
        }
        auto scene = AssetCast<SceneAsset>(m_read);
        if (scene == nullptr) {
            Engine::Get().console().LogError("Scene '" + m_sceneName +
                                             "' couldn't be loaded: " + m_error);
            return true;
        }
        world.LoadScene(
            m_sceneName, [scene] { scene->Build(); }, additive);
        return false;
    }

private:
    const std::string m_sceneName;
    const LoadSceneMode m_mode;
    const AssetArchivePtr m_archive;
    const std::string m_entry;
    AssetPtr m_read;
    std::string m_error;
};

namespace {

// Unloading has no I/O; the World destroys at the end of the frame.
class SceneUnloadOperation : public AsyncOperation {
public:
    explicit SceneUnloadOperation(std::string name) : m_name(std::move(name)) {}

protected:
    bool HasWork() const override { return false; }
    bool Finish() override {
        if (m_first) {
            m_first = false;
            return false;
        }
        return true;
    }

private:
    const std::string m_name;
    bool m_first = true;
};

struct SceneSource {
    AssetArchivePtr archive;  // none: registered with the World
    std::string entry;
    bool found = false;
};

SceneSource FindScene(std::string_view sceneName) {
    for (const AssetArchivePtr& archive : Engine::Get().assets().OpenArchives()) {
        for (const std::string& entry : archive->GetAllScenePaths()) {
            if (SceneNameOfPath(entry) == sceneName) {
                return SceneSource{archive, entry, true};
            }
        }
    }
    if (Engine::Get().world().HasScene(sceneName)) {
        return SceneSource{nullptr, {}, true};
    }
    return {};
}

}  // namespace

AsyncOperationPtr SceneManager::LoadSceneAsync(std::string_view sceneName, LoadSceneMode mode) {
    SceneSource source = FindScene(sceneName);
    if (!source.found) {
        Engine::Get().console().LogError(
            "Scene '" + std::string(sceneName) +
            "' couldn't be loaded: no open asset archive offers it and it is not registered");
        return nullptr;
    }
    auto operation = std::make_shared<SceneLoadOperation>(
        std::string(sceneName), mode, std::move(source.archive), std::move(source.entry));
    Engine::Get().assets().Start(operation);
    return operation;
}

AsyncOperationPtr SceneManager::UnloadSceneAsync(std::string_view sceneName) {
    if (!Engine::Get().world().UnloadScene(sceneName)) {
        Engine::Get().console().LogError("Scene '" + std::string(sceneName) +
                                         "' cannot be unloaded: it is not an additive scene "
                                         "that is loaded");
        return nullptr;
    }
    auto operation = std::make_shared<SceneUnloadOperation>(std::string(sceneName));
    Engine::Get().assets().Start(operation);
    return operation;
}

bool SceneManager::CanLoadScene(std::string_view sceneName) {
    return FindScene(sceneName).found;
}

bool SceneManager::IsSceneLoaded(std::string_view sceneName) {
    return Engine::Get().world().IsSceneLoaded(sceneName);
}

}  // namespace rt
