// The sound and framework-facade calls of the scripting interface, from Lua,
// observed from C++ on real archives (templates carrying an audio player,
// WAV clips written by Python), the resource table and the null audio device
// on the manual clock: the music's volume at chosen instants, effects given
// back, VeskMain initialised and its main-thread queue run by the code's
// tick, and everything the code started stopped when its module goes.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/game/GameScriptHost.h"
#include "framework/audio/AudioManager.h"
#include "framework/core/LoomUtils.h"
#include "framework/data/AESHelper.h"
#include "framework/data/PlayerPrefsTool.h"
#include "framework/resource/VeskMain.h"
#include "runtime/audio/AudioSystem.h"
#include "tests/framework/audio/AudioFixture.h"
#include "tests/support/BundleMaker.h"
#include "tests/support/DataTableFiles.h"

namespace Engine::Framework {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// The ids are keys of the resource table written in SetUp. The Lua chunks spell them as plain
// numbers, so changing one here means changing the chunks too.
constexpr int kClick = 1;  // 1.2 s effect
constexpr int kHum = 2;    // 1 s, looped when asked
constexpr int kMusic = 3;  // 10 s

const std::string& kDir = test::kAudioDir;

// The host is given a resource object, but the sounds do not come through it: their templates are
// read from the archive that SetUp writes.
class NoResources : public IGameResources {
public:
    void LoadResource(const std::string& path, const OnTextLoaded& onLoaded, bool, bool) override {
        onLoaded(path, nullptr);
    }
    void ReleaseResource(const std::string&) override {}
    void UnLoadResource(const std::string&) override {}
};

class GameScriptHostSoundTest : public test::AudioFixture {
public:
    using ResourceFixture::Info;

    // The table, manifest and archive are written before the host is installed, so a chunk can ask
    // for a sound straight away. Silent clips are enough because the tests read volumes, states
    // and timing, not samples.
    void SetUp() override {
        AudioFixture::SetUp();
        WriteResourceTable(
            {{kClick, "click.prefab"}, {kHum, "hum.prefab"}, {kMusic, "music.prefab"}});
        WriteManifest({{"package_audio", {}}});
        WriteArchive("package_audio", {{kDir + "click.wav", Silence(1.2f)},
                                       {kDir + "hum.wav", Silence(1.0f)},
                                       {kDir + "music.wav", Silence(10.0f)},
                                       {kDir + "click.prefab", Player("click")},
                                       {kDir + "hum.prefab", Player("hum")},
                                       {kDir + "music.prefab", Player("music")}});
        m_vm = std::make_shared<rt::ScriptVm>();
        GameScriptHost::Options options;
        options.resources = std::make_shared<NoResources>();
        options.requestQuit = [] {};
        m_host = GameScriptHost::Install(*m_vm, std::move(options));
    }
    void TearDown() override {
        m_host.reset();
        // The test that initialises VeskMain from C++ ends with it still on, since the host leaves
        // alone what the code did not start.
        if (VeskMain::Inited()) {
            VeskMain::Release();  // process-wide: never left on for the next test
        }
        AudioFixture::TearDown();
    }

    // Runs a chunk; its failure, with the traceback, is the return value.
    std::string Lua(const std::string& code) {
        rt::ScriptRef module;
        // The same interpreter runs each chunk of a test, so a Lua global such as `hum` set in one
        // chunk can be used in a later one.
        const rt::Status status = m_vm->LoadModule("test", code + "\nreturn {}", &module);
        m_vm->Release(module);
        return status.message();
    }
    // Null when no music is current and also when the current record has no source; the checks
    // call it after LoadMusic.
    static rt::AudioSource* Music() {
        return audio().CurAudioInfo ? audio().CurAudioInfo->Source.Get() : nullptr;
    }
    // The cached record playing `sourceId`, or none.
    static std::shared_ptr<AudioInfo> Record(int sourceId) {
        // Freed records are skipped, so null can mean never played as well as already given back.
        // A test that wants to see a record become free has to fetch it first and keep the
        // pointer.
        for (const auto& info : audio().Cache()) {
            if (!info->IsFree() && info->SourceId == sourceId) {
                return info;
            }
        }
        return nullptr;
    }
    static std::string Pref(const std::string& key) { return PlayerPrefsTool::GetString(key); }

    std::shared_ptr<rt::ScriptVm> m_vm;
    std::shared_ptr<GameScriptHost> m_host;
};

// `lua` must run without an error; `then` follows in the same test and may drive the clock before
// it checks. The fixture's helpers are public because these functions are not members of it.
struct SoundCase {
    const char* name;
    std::string lua;
    std::function<void(GameScriptHostSoundTest&)> then;
};

// Each entry becomes a test of its own with a fresh fixture, so the cases share neither
// interpreter nor host.
std::vector<SoundCase> SoundCases() {
    return {
        {"music fades in to its volume over two seconds",
         "host.audio.enable(true, true)\n"
         "host.audio.setMusicVolume(0.8)\n"
         "host.prefs.setString('r', tostring(host.audio.playMusic(3)))",
         [](GameScriptHostSoundTest& t) {
             EXPECT_EQ(t.Pref("r"), "true");
             // playMusic has already answered true. LoadMusic brings the source in, and the fade
             // counts from there: 0 now, 0.8 * 1000 / 2000 = 0.4 after one second, 0.8 after two.
             t.LoadMusic();
             ASSERT_NE(t.Music(), nullptr);
             EXPECT_TRUE(t.Music()->loop());
             EXPECT_FLOAT_EQ(t.Music()->volume(), 0.0f);
             t.Advance(1000ms);
             EXPECT_NEAR(t.Music()->volume(), 0.4f, 1e-4f);
             t.Advance(1000ms);
             EXPECT_FLOAT_EQ(t.Music()->volume(), 0.8f);
             ASSERT_EQ(t.Lua("host.prefs.setString('p', tostring(host.audio.musicPlaying()))"), "");
             EXPECT_EQ(t.Pref("p"), "true");
         }},
        {"music switched off plays nothing",
         "host.audio.enable(false, true)\n"
         "host.prefs.setString('r', tostring(host.audio.playMusic(3)))",
         [](GameScriptHostSoundTest& t) {
             EXPECT_EQ(t.Pref("r"), "false");
             t.Advance(10ms, 10);
             EXPECT_FALSE(t.audio().IsPlayBGM());
             // Not even the template was loaded: the switch is heeded before the resource is asked
             // for.
             EXPECT_EQ(t.Info(kDir + "music.prefab"), nullptr);
         }},
        {"music pauses, resumes and stops at once without a fade",
         "host.audio.enable(true, true)\n"
         "host.audio.playMusic(3)",
         [](GameScriptHostSoundTest& t) {
             t.LoadMusic();
             // The record is kept because it has to be asked about after the stop, when Music()
             // may no longer lead to it.
             const auto record = t.audio().CurAudioInfo;
             ASSERT_EQ(t.Lua("host.audio.pauseMusic()"), "");
             EXPECT_FALSE(t.Music()->isPlaying());
             ASSERT_EQ(t.Lua("host.audio.resumeMusic()"), "");
             EXPECT_TRUE(t.Music()->isPlaying());
             ASSERT_EQ(t.Lua("host.audio.stopMusic(false)"), "");
             EXPECT_FALSE(t.audio().IsPlayBGM());
             EXPECT_TRUE(record->IsFree());
         }},
        {"music stopped with a fade fades out, then is released",
         "host.audio.enable(true, true)\n"
         "host.audio.playMusic(3)",
         [](GameScriptHostSoundTest& t) {
             t.LoadMusic();
             // The fade-in must be over first: the fade-out then starts from full volume, and one
             // second later, halfway through, the value is 0.5.
             t.Advance(2100ms);
             const auto record = t.audio().CurAudioInfo;
             ASSERT_EQ(t.Lua("host.audio.stopMusic()"), "");
             // The music counts as stopped from the call on, though its record stays in use until
             // the fade ends.
             EXPECT_FALSE(t.audio().IsPlayBGM());
             t.Advance(1000ms);
             EXPECT_NEAR(record->Source->volume(), 0.5f, 1e-3f);
             EXPECT_FALSE(record->IsFree());
             t.Advance(1100ms);
             EXPECT_TRUE(record->IsFree());
         }},
        {"an effect plays at its volume and releases itself after its clip",
         "host.audio.enable(false, true)\n"
         "host.prefs.setString('r', tostring(host.audio.effect(1, 0.5)))",
         [](GameScriptHostSoundTest& t) {
             EXPECT_EQ(t.Pref("r"), "true");
             const auto click = t.Record(kClick);
             ASSERT_NE(click, nullptr);
             EXPECT_FLOAT_EQ(click->Volume, 0.5f);
             ASSERT_NE(click->Source.Get(), nullptr);
             EXPECT_TRUE(click->Source->isPlaying());
             t.Advance(1700ms);
             EXPECT_TRUE(click->IsFree());
             EXPECT_EQ(t.Info(kDir + "click.prefab")->Ref(), 0);
         }},
        {"effects switched off play nothing",
         "host.audio.enable(true, false)\n"
         "host.prefs.setString('r', tostring(host.audio.effect(1)) .. "
         "tostring(host.audio.loop(2)))",
         [](GameScriptHostSoundTest& t) {
             // effect answers with a boolean, loop with a handle or nil; the two answers joined
             // give "falsenil".
             EXPECT_EQ(t.Pref("r"), "falsenil");
             EXPECT_TRUE(t.audio().Cache().empty());
         }},
        {"a looping effect loops until stopped, then its handle reads as gone",
         "host.audio.enable(false, true)\n"
         "hum = host.audio.loop(2)",
         [](GameScriptHostSoundTest& t) {
             // Five steps of 500 ms make 2.5 s, more than two lengths of the clip.
             t.Advance(500ms, 5);
             const auto hum = t.Record(kHum);
             ASSERT_NE(hum, nullptr);
             EXPECT_TRUE(hum->Source->isPlaying()) << "past its 1 s clip";
             EXPECT_TRUE(hum->Source->loop());
             // The four answers are joined in the order of the calls: active and stop say true,
             // then both say false because the handle is spent.
             ASSERT_EQ(t.Lua("host.prefs.setString('r', tostring(host.audio.active(hum)) .. "
                             "tostring(host.audio.stop(hum)) .. tostring(host.audio.active(hum)) "
                             ".. tostring(host.audio.stop(hum)))"),
                       "");
             EXPECT_EQ(t.Pref("r"), "truetruefalsefalse");
             EXPECT_TRUE(hum->IsFree());
         }},
        {"stopEffects releases the one-shots and loops the code started",
         "host.audio.enable(false, true)\n"
         "host.audio.effect(1)\n"
         "hum = host.audio.loop(2)\n"
         "host.audio.stopEffects()\n"
         "host.prefs.setString('r', tostring(host.audio.active(hum)))",
         [](GameScriptHostSoundTest& t) {
             EXPECT_EQ(t.Pref("r"), "false");
             // No time has passed since the chunk ran, so the click cannot have ended by itself;
             // null here means that stopEffects released it.
             EXPECT_EQ(t.Record(kClick), nullptr);
             EXPECT_EQ(t.Record(kHum), nullptr);
         }},
        {"the effect volume is the listener volume, which the music ignores",
         "host.audio.enable(true, true)\n"
         "host.audio.setEffectVolume(0.25)\n"
         "host.audio.playMusic(3)",
         [](GameScriptHostSoundTest& t) {
             EXPECT_FLOAT_EQ(rt::AudioSystem::Get().listenerVolume(), 0.25f);
             t.LoadMusic();
             EXPECT_TRUE(t.Music()->ignoreListenerVolume());
             // The audio system is shared through Get(), so the volume is set back for the next
             // test.
             rt::AudioSystem::Get().SetListenerVolume(1.0f);
         }},
        {"VeskMain initialised by the code, its queue run by the code's tick",
         "host.vesk.init()\n"
         "host.prefs.setString('r', tostring(host.vesk.inited()))",
         [](GameScriptHostSoundTest& t) {
             EXPECT_EQ(t.Pref("r"), "true");
             EXPECT_TRUE(VeskMain::Inited());
             int ran = 0;
             LoomUtils::QueueOnMainThread([&] { ++ran; });
             ASSERT_EQ(t.Lua("host.vesk.tick(0.016)"), "");
             EXPECT_EQ(ran, 1);
             ASSERT_EQ(t.Lua("host.vesk.release()\n"
                             "host.prefs.setString('r', tostring(host.vesk.inited()))"),
                       "");
             EXPECT_EQ(t.Pref("r"), "false");
             LoomUtils::QueueOnMainThread([&] { ++ran; });
             ASSERT_EQ(t.Lua("host.vesk.tick(0.016)"), "");
             EXPECT_EQ(ran, 1) << "a released facade runs nothing";
             // The second lambda refers to the local `ran`; draining the queue here, after the
             // last check, keeps it from running once that variable is gone.
             LoomUtils::Tick();  // nothing left queued for the next test
         }},
    };
}

class SoundCalls : public GameScriptHostSoundTest,
                   public ::testing::WithParamInterface<SoundCase> {};

TEST_P(SoundCalls, HaveTheirEffect) {
    ASSERT_EQ(Lua(GetParam().lua), "");
    GetParam().then(*this);
}

INSTANTIATE_TEST_SUITE_P(GameScriptHost, SoundCalls, ::testing::ValuesIn(SoundCases()),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so other
                             // characters become '_': "by the code, its queue" turns into
                             // "by_the_code__its_queue". Case names have to stay distinct after
                             // this.
                             std::string name;
                             for (const char c : std::string(info.param.name)) {
                                 // The cast is needed because isalnum is undefined for negative
                                 // values, which a plain char may have.
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

TEST_F(GameScriptHostSoundTest, ReleasingTheModuleStopsEverythingTheCodeStarted) {
    ASSERT_EQ(Lua("host.audio.enable(true, true)\n"
                  "host.audio.playMusic(3)\n"
                  "host.audio.effect(1)\n"
                  "hum = host.audio.loop(2)\n"
                  "host.vesk.init()"),
              "");
    LoadMusic();
    // The records are fetched before the shutdown, as Record would not find them once they are
    // free.
    const auto music = audio().CurAudioInfo;
    const auto click = Record(kClick);
    const auto hum = Record(kHum);
    ASSERT_TRUE(click && hum);
    // Counts the loop alone; the music and the one-shot effect are not part of it.
    EXPECT_EQ(m_host->LiveLoops(), 1u);

    m_host->Shutdown();
    EXPECT_FALSE(audio().IsPlayBGM());
    EXPECT_FALSE(audio().FadeOutAudioInfo) << "stopped at once, no fade left running";
    EXPECT_TRUE(music->IsFree());
    EXPECT_TRUE(click->IsFree());
    EXPECT_TRUE(hum->IsFree());
    EXPECT_EQ(m_host->LiveLoops(), 0u);
    EXPECT_FALSE(VeskMain::Inited());
    // The function is still there after the shutdown; calling it is an error that names the call.
    const std::string error = Lua("host.audio.effect(1)");
    EXPECT_NE(error.find("host.audio.effect: the game module was released"), std::string::npos)
        << error;
}

TEST_F(GameScriptHostSoundTest, ReleasingTheModuleLeavesWhatOthersStarted) {
    // The music, the loop and VeskMain are started from C++ here, and the code adds one effect and
    // a tick. Ticking does not make VeskMain the code's: the shutdown takes back what was started
    // through the host calls, which here is the click.
    audio().SetBGMSwitch(true);
    audio().SetSoundSwitch(true);
    audio().PlayBGM(kMusic);
    const AudioInfoRef kept = audio().Play(kHum, static_cast<int>(E_AudioType::LoopEffect));
    VeskMain::Init();
    ASSERT_EQ(Lua("host.audio.effect(1)\nhost.vesk.tick(0.016)"), "");
    LoadMusic();

    m_host->Shutdown();
    EXPECT_TRUE(audio().IsPlayBGM()) << "not the code's music";
    EXPECT_TRUE(kept);
    EXPECT_TRUE(VeskMain::Inited()) << "initialised by the host, not by the code";
    EXPECT_EQ(Record(kClick), nullptr);
    // The shutdown left both playing, so the test ends them itself.
    kept.Release();
    audio().StopBGMForce();
}

}  // namespace
}  // namespace Engine::Framework
