// host.audio: music, effects and loops through the audio manager, all stopped with the host.
#include "app/game/GameScriptArgs.h"
#include "app/game/GameScriptHost.h"
#include "framework/audio/AudioManager.h"
#include "framework/util/LogUtils.h"

using Engine::Framework::AudioManager;
using Engine::Framework::E_AudioType;
using game_script::Flag;
using game_script::Int32;
using game_script::Integer;
using game_script::IsNil;
using game_script::None;
using game_script::Number;
using game_script::One;
using rt::ScriptValue;
using rt::ScriptValues;

namespace {

// Binds host.audio to the shared AudioManager and records what game code started, so that it can
// be stopped with the host. Effects and loops carry the host's effect group, loops are also kept
// in m_loops under a number handed to Lua, and music only raises m_musicStarted. m_playedSounds
// guards the teardown: StopSounds and StopEffects leave the manager alone while it is false, so
// each call that starts a sound raises it first. A volume left out or nil means 1.0; a given one
// is passed on without clamping.
float Volume(const ScriptValues& args, std::size_t i) {
    return IsNil(args, i) ? 1.0f : static_cast<float>(Number(args, i));
}

}  // namespace

// Serial 1 gives -2 and serial 2 gives -3. The remainder is at most 0x7ffffffe, so the result
// stays between -0x7fffffff and -1 and fits an int.
int GameScriptHost::EffectGroup() const {
    // Negative, so that it never meets a group the framework's own callers use.
    return -1 - static_cast<int>(m_serial % 0x7fffffff);
}

void GameScriptHost::StopSounds() {
    if (!m_playedSounds) {
        return;  // the manager (and its timed callbacks) may be long gone
    }
    // Music is started without a group, so releasing the effect group would not reach it.
    // audio.stopMusic leaves the flag set, so the forced stop also runs when a fade was requested
    // earlier.
    if (m_musicStarted) {
        AudioManager::Instance().StopBGMForce();
        m_musicStarted = false;
    }
    StopEffects();
}

void GameScriptHost::StopEffects() {
    if (!m_playedSounds) {
        return;
    }
    // One-shots made while the manager's cache was full are outside any
    // group; they still release themselves after their clip.
    AudioManager::Instance().ReleaseAudioGroup(EffectGroup());
    // Each loop is also released through its own reference; once the map is cleared, audio.active
    // and audio.stop answer false for the old numbers.
    for (const auto& [id, loop] : m_loops) {
        loop.Release();
    }
    m_loops.clear();
}

void GameScriptHost::BindAudio(rt::ScriptVm& vm) {
    Set(vm, "audio.enable", [](GameScriptHost&, const ScriptValues& args) {
        AudioManager::Instance().SetBGMSwitch(Flag(args, 0));
        AudioManager::Instance().SetSoundSwitch(Flag(args, 1));
        return None();
    });
    Set(vm, "audio.playMusic", [](GameScriptHost& host, const ScriptValues& args) {
        auto& audio = AudioManager::Instance();
        const int id = Int32(args, 0);
        // With music switched off nothing starts and neither flag is raised. The id is read before
        // this test, so a wrong argument raises its error whatever the switch says.
        if (!audio.BGMSwitch()) {
            return One(false);
        }
        host.m_musicStarted = true;
        host.m_playedSounds = true;
        audio.PlayBGM(id);
        return One(true);
    });
    Set(vm, "audio.stopMusic", [](GameScriptHost&, const ScriptValues& args) {
        // A missing argument means a fade; only an explicit false cuts the music at once.
        const bool fade = IsNil(args, 0) ? true : Flag(args, 0);
        if (fade) {
            AudioManager::Instance().StopBGM(true);
        } else {
            AudioManager::Instance().StopBGMForce();
        }
        return None();
    });
    Set(vm, "audio.pauseMusic", [](GameScriptHost&, const ScriptValues&) {
        AudioManager::Instance().PauseBGM();
        return None();
    });
    Set(vm, "audio.resumeMusic", [](GameScriptHost&, const ScriptValues&) {
        AudioManager::Instance().ResumeBGM();
        return None();
    });
    Set(vm, "audio.musicPlaying", [](GameScriptHost&, const ScriptValues&) {
        return One(AudioManager::Instance().IsPlayBGM());
    });
    Set(vm, "audio.setMusicVolume", [](GameScriptHost&, const ScriptValues& args) {
        AudioManager::Instance().SetBGMVolume(static_cast<float>(Number(args, 0)));
        return None();
    });
    Set(vm, "audio.setEffectVolume", [](GameScriptHost&, const ScriptValues& args) {
        AudioManager::Instance().SetSoundEffectVolume(static_cast<float>(Number(args, 0)));
        return None();
    });
    Set(vm, "audio.effect", [](GameScriptHost& host, const ScriptValues& args) {
        auto& audio = AudioManager::Instance();
        const int id = Int32(args, 0);
        const float volume = Volume(args, 1);
        // Tested after both arguments are read, so wrong types are reported even while effects are
        // off.
        if (!audio.SoundSwitch()) {
            return One(false);
        }
        host.m_playedSounds = true;
        audio.PlayOneShotVolume(id, static_cast<int>(E_AudioType::Effect), {}, volume,
                                host.EffectGroup());
        return One(true);
    });
    Set(vm, "audio.loop", [](GameScriptHost& host, const ScriptValues& args) {
        const int id = Int32(args, 0);
        const float volume = Volume(args, 1);
        host.m_playedSounds = true;
        Engine::Framework::AudioInfoRef loop = AudioManager::Instance().PlayVolume(
            id, static_cast<int>(E_AudioType::LoopEffect), {}, volume, host.EffectGroup());
        // An empty reference means no loop started: Lua gets nil, and no number is used up.
        if (!loop) {
            return One(std::monostate{});
        }
        // Drops loops that have ended without audio.stop, so the map does not grow with every loop
        // ever played.
        std::erase_if(host.m_loops, [](const auto& entry) { return !entry.second; });
        // Receivers and instances draw from the same counter, so a number given for one of those
        // never matches a loop.
        const std::int64_t handle = host.m_nextId++;
        host.m_loops.emplace(handle, loop);
        return One(handle);
    });
    Set(vm, "audio.stop", [](GameScriptHost& host, const ScriptValues& args) {
        const auto it = host.m_loops.find(Integer(args, 0));
        if (it == host.m_loops.end()) {
            return One(false);
        }
        // The entry goes whatever Release reports, so a second stop with the same number returns
        // false.
        const bool stopped = it->second.Release();
        host.m_loops.erase(it);
        return One(stopped);
    });
    Set(vm, "audio.active", [](GameScriptHost& host, const ScriptValues& args) {
        const auto it = host.m_loops.find(Integer(args, 0));
        // A loop can end while its entry is still in the map, so finding the number is not enough.
        return One(it != host.m_loops.end() && static_cast<bool>(it->second));
    });
    Set(vm, "audio.stopEffects", [](GameScriptHost& host, const ScriptValues&) {
        host.StopEffects();
        return None();
    });
}
