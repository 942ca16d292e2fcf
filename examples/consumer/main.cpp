// vesk-consumer: starts the Vesk runtime with a module of its own, lets it
// run a few frames and quits. Exits 0 when the module was started, updated
// on every frame it asked for and released on the way out.
#include <cstdio>
#include <memory>

#include "framework/core/IModule.h"
#include "runtime/Component.h"
#include "runtime/Engine.h"
#include "runtime/GameObject.h"

namespace {

constexpr int kFramesWanted = 5;

struct ModuleLog {
    bool inited = false;
    bool released = false;
    int updates = 0;
};

// The consumer's module: counts its frames and asks the engine to stop.
class CountingModule : public Engine::Framework::ModuleBase {
public:
    explicit CountingModule(ModuleLog& log) : m_log(log) {}

    bool Inited() const override { return m_log.inited && !m_log.released; }
    void Init(std::function<void()> onChangeFinishEvent) override {
        m_log.inited = true;
        if (onChangeFinishEvent) {
            onChangeFinishEvent();
        }
    }
    void Release() override { m_log.released = true; }
    void Update(float /*deltaTime*/) override {
        if (++m_log.updates == kFramesWanted) {
            rt::Engine::Get().loop().RequestQuit();
        }
    }

private:
    ModuleLog& m_log;
};

// Hands the engine's frames to the module, which lives as long as the scene object.
class ModuleHost : public rt::Component {
public:
    RT_TYPE_NAME("VeskConsumer.ModuleHost")

    explicit ModuleHost(ModuleLog& log) : m_module(std::make_unique<CountingModule>(log)) {}

    void Start() override { m_module->Init({}); }
    void Update() override { m_module->Update(rt::Time::deltaTime()); }
    void OnDestroy() override { m_module->Release(); }

private:
    std::unique_ptr<Engine::Framework::IModule> m_module;
};

}  // namespace

int main() {
    ModuleLog log;
    rt::Engine& engine = rt::Engine::Get();
    engine.world().RegisterScene(
        "Consumer", [&log] { rt::GameObject::Create("ModuleHost").AddComponent<ModuleHost>(log); });
    if (!engine.world().LoadScene("Consumer")) {
        std::fprintf(stderr, "vesk-consumer: the scene did not load\n");
        return 1;
    }
    // More frames than the module needs: it is the module that ends the run.
    const std::int64_t ran = engine.loop().Run(kFramesWanted * 10);
    std::printf("vesk-consumer: %lld frames, module updated %d times, %s\n",
                static_cast<long long>(ran), log.updates,
                log.released ? "released" : "not released");
    const bool ok = log.inited && log.released && log.updates == kFramesWanted;
    return ok ? 0 : 1;
}
