// The idle frame of the SDL2 window (the launcher's progress window on
// screen, nothing changing): its cost per frame against an empty frame,
// proof that it allocates nothing once warm, and the share of one core the
// whole process uses at 60 frames a second with the window against the same
// paced loop without it. Runs on the display in DISPLAY, else on SDL's
// dummy driver.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "bench/CountingAllocator.h"
#include "runtime/Engine.h"
#include "runtime/GameObject.h"
#include "runtime/ui/Button.h"
#include "runtime/ui/Image.h"
#include "runtime/ui/RectTransform.h"
#include "runtime/ui/SdlRenderer.h"
#include "runtime/ui/Slider.h"
#include "runtime/ui/Text.h"
#include "tests/support/UiPlace.h"

namespace {

rt::SdlRenderer* g_window = nullptr;

using vesk::test::PlaceChild;

// A progress window as the launcher shows it: panel, bar, three texts, a
// dialog with two labelled buttons.
void BuildScene() {
    rt::GameObject& root = rt::GameObject::Create("UIRoot");
    root.AddComponent<rt::RectTransform>().StretchOverParent();
    root.AddComponent<rt::Image>().color = {0.08f, 0.09f, 0.12f, 1};
    PlaceChild(root, "ProgressBar", {-300, -250}, {300, -214})
        .AddComponent<rt::Slider>()
        .SetValue(0.42f);
    float y = -150;
    for (const char* name : {"PercentText", "MessageText", "VersionText"}) {
        auto& text = PlaceChild(root, name, {-330, y - 50}, {330, y}).AddComponent<rt::Text>();
        text.text = std::string(name) + ": Downloading update 1.0.2 (3.0 MB) at 1.5 MB/s";
        text.color = rt::Color::white();
        y -= 60;
    }
    rt::GameObject& dialog = PlaceChild(root, "Dialog", {-310, -230}, {310, 230});
    dialog.AddComponent<rt::Image>();
    for (const float x : {-150.0f, 150.0f}) {
        rt::GameObject& button = PlaceChild(dialog, "Button", {x - 130, -200}, {x + 130, -110});
        button.AddComponent<rt::Image>();
        button.AddComponent<rt::Button>();
        PlaceChild(button, "Label", {-100, -30}, {100, 30}).AddComponent<rt::Text>().text = "Later";
    }
}

void OpenWindow() {
    if (g_window != nullptr) {
        return;
    }
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
    }
    auto opened = rt::SdlRenderer::Open({});
    if (!opened.ok()) {
        std::fprintf(stderr, "no window: %s\n", opened.status().message().c_str());
        std::exit(1);
    }
    rt::GameObject& holder = rt::GameObject::Create("WidgetRenderer");
    g_window = static_cast<rt::SdlRenderer*>(holder.AddComponent(std::move(opened).value()));
    BuildScene();
    rt::Engine::Get().application().SetPlaying(true);
    for (int i = 0; i < 10; ++i) {
        rt::Engine::Get().loop().RunFrame();  // warm: fonts, text textures, layout storage
    }
}

void BM_IdleWindowFrame(benchmark::State& state) {
    OpenWindow();
    g_window->SetEnabled(true);
    vesk::bench::AllocationScope allocations;
    vesk::bench::MallocScope mallocs;
    std::int64_t frames = 0;
    for (auto _ : state) {
        rt::Engine::Get().loop().RunFrame();
        ++frames;
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocations.Count()) / static_cast<double>(frames);
    state.counters["mallocs_per_frame"] =
        static_cast<double>(mallocs.Count()) / static_cast<double>(frames);
}
BENCHMARK(BM_IdleWindowFrame);

// The same frame without the window's drawing: the engine's empty frame.
void BM_BaselineEmptyFrame(benchmark::State& state) {
    OpenWindow();
    g_window->SetEnabled(false);
    for (auto _ : state) {
        rt::Engine::Get().loop().RunFrame();
    }
    g_window->SetEnabled(true);
}
BENCHMARK(BM_BaselineEmptyFrame);

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Percent of one core over `frames` frames paced at 60 a second.
double CorePercentAt60(int frames) {
    using Steady = std::chrono::steady_clock;
    const auto frame = std::chrono::microseconds(16'667);
    const double cpu0 = CpuSeconds();
    const auto wall0 = Steady::now();
    auto next = wall0;
    for (int i = 0; i < frames; ++i) {
        rt::Engine::Get().loop().RunFrame();
        next += frame;
        std::this_thread::sleep_until(next);
    }
    const double wall = std::chrono::duration<double>(Steady::now() - wall0).count();
    return 100.0 * (CpuSeconds() - cpu0) / wall;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    OpenWindow();
    constexpr int kFrames = 180;  // three seconds each
    g_window->SetEnabled(false);
    const double empty = CorePercentAt60(kFrames);
    g_window->SetEnabled(true);
    vesk::bench::AllocationScope allocations;
    const double window = CorePercentAt60(kFrames);
    const auto allocated = allocations.Count();
    std::printf(
        "idle window at 60 fps: %.2f%% of one core; empty loop: %.2f%%; ratio %.2f; "
        "%llu allocations in %d window frames\n",
        window, empty, empty > 0 ? window / empty : 0.0, static_cast<unsigned long long>(allocated),
        kFrames);
    benchmark::Shutdown();
    return 0;
}
