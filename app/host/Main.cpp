#include "app/host/Main.h"

#include "app/host/AppController.h"
#include "runtime/Engine.h"

void EmptyMain::Start() {
    rt::Engine::Get().world().LoadScene(kMainSceneName);
    rt::Engine::Get().application().StartActivityIndicator();
}

void Main::Awake() {
    rt::Application& app = rt::Engine::Get().application();
    app.multiTouchEnabled = false;
    app.targetFrameRate = kTargetFrameRate;
    app.runInBackground = true;
    AppController::Instance().SetRequestedModule(E_AppModule::None);
}

void Main::Start() {
    gameObject().SetDontDestroyOnLoad();
    AppController::Instance().PrepareStart();
}

void Main::Update() {
    AppController::Instance().FrameUpdate();
}
void Main::LateUpdate() {
    AppController::Instance().FrameLateUpdate();
}
void Main::FixedUpdate() {
    AppController::Instance().FixedStepUpdate();
}
void Main::OnApplicationFocus(bool focus) {
    AppController::Instance().FocusChanged(focus);
}
void Main::OnApplicationPause(bool pause) {
    AppController::Instance().PauseChanged(pause);
}
void Main::OnApplicationQuit() {
    AppController::Instance().QuitApplication();
}

void RegisterAppScenes() {
    rt::World& world = rt::Engine::Get().world();
    world.RegisterScene(kBootSceneName,
                        [] { rt::GameObject::Create("EmptyMain").AddComponent<EmptyMain>(); });
    world.RegisterScene(EmptyMain::kMainSceneName,
                        [] { rt::GameObject::Create("Main").AddComponent<Main>(); });
}
