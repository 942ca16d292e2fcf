// AudioManager: the game's sounds by resource id. One music track at a time,
// switched with 2-second fades (the old track fades out while the new one,
// once loaded, fades in); any number of effects, one-shot (released on their
// own half a second after the clip's length) or kept until released, grouped
// so that a group of one-shots can be released at once. Each sound is a
// pooled instance of its template (effect pool) whose audio player plays
// the clip; the template is loaded through the resource manager. A cache of
// CACHE_AUDIOINFO_COUNT records is reused; a record asked for while all 30
// are busy works but is not kept for reuse (nor reached by group release).
//
// Switches: music and effects are off until switched on; switching off only
// stops later requests. SetSoundEffectVolume sets the global listener
// volume: every player follows it except the music's, which ignores it.
//
// Failed loads: the error lines of the resource table and the loads; the
// record is released again, so its cache place is free for the next sound
// (a load that fails never costs a place for good). A completion that
// arrives after its record was released or reused attaches nothing and
// leaves the reference count alone (that Release gave the load's reference
// back); nothing here unloads a sound that other instances still play.
// Stopping the music also drops a track still loading, which would
// otherwise start playing after the stop.
//
// Thread rule: main thread only; fades and auto-release run as TimeCallBack
// timed callbacks. Plain singleton, never destroyed.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/audio/AudioInfo.h"
#include "framework/core/Singleton.h"
#include "framework/core/TimeCallBack.h"
#include "runtime/assets/Asset.h"

namespace Engine::Framework {

class AudioManager : public Singleton<AudioManager> {
public:
    using Action = std::function<void()>;

    static constexpr int CACHE_AUDIOINFO_COUNT = 30;
    static constexpr float FADE_OUT_TIME = 2.0f;  // s
    static constexpr float FADE_IN_TIME = 2.0f;   // s

    void SetBGMSwitch(bool bgmSwitch) { _bgmSwitch = bgmSwitch; }
    void SetSoundSwitch(bool soundSwitch) { _soundSwitch = soundSwitch; }
    bool BGMSwitch() const { return _bgmSwitch; }
    bool SoundSwitch() const { return _soundSwitch; }

    // audioType is an E_AudioType value.
    void PlayOneShot(int sourceId, int audioType, Action onAudioLoaded = {});
    void PlayOneShotVolume(int sourceId, int audioType, Action onAudioLoaded, float volume,
                           int groupId);
    // None when effects are off.
    AudioInfoRef Play(int sourceId, int audioType, Action onAudioLoaded = {});
    AudioInfoRef PlayVolume(int sourceId, int audioType, Action onAudioLoaded, float volume,
                            int groupId);

    void PlayBGM(int sourceId, Action onAudioLoaded = {});
    void StopBGM(bool isFade, Action onFadeOutEnd = {});
    void StopBGMForce();
    void PauseBGM();
    void ResumeBGM();
    bool IsPlayBGM() const { return CurAudioInfo != nullptr; }
    void SetBGMVolume(float volume);
    void SetSoundEffectVolume(float volume);

    void ReleaseAudioGroup(int groupId);
    std::shared_ptr<AudioInfo> GetFreeAudioInfo();
    void Release();

    int SkillEffectCount() const { return static_cast<int>(m_SkillAudioEffect.size()); }
    void RegisterSkillEffect(const AudioInfoRef&) {}
    void RemoveSkillEffect(const AudioInfoRef&) {}

    float Volume = 1.0f;  // music volume
    std::shared_ptr<AudioInfo> CurAudioInfo;
    std::shared_ptr<AudioInfo> FadeOutAudioInfo;

    // --- state, for tests and tools ---
    const std::vector<std::shared_ptr<AudioInfo>>& Cache() const { return m_LtAudioInfoPool; }
    const TimeCallBack::CallBackInfoRef& FadeOutCallBackInfo() const {
        return m_fadeOutCallBackInfo;
    }
    const TimeCallBack::CallBackInfoRef& FadeInCallBackInfo() const { return m_fadeInCallBackInfo; }

private:
    std::shared_ptr<AudioInfo> PlayEffect(int sourceId, int audioType, Action onAudioLoaded,
                                          float volume, int groupId, bool bAutoRelease);
    void OnEffectLoaded(const std::shared_ptr<AudioInfo>& info, int index, const rt::AssetPtr& obj,
                        const Action& onAudioLoaded);
    void OnBGMLoaded(const std::shared_ptr<AudioInfo>& info, int index, const std::string& path,
                     const rt::AssetPtr& obj, const Action& onAudioLoaded);
    void FadeOut(Action onFadeOutEnd);
    void FadeIn();
    void OnFadeOutTick(const Action& onFadeOutEnd);
    void OnFadeInTick();
    ObjectRef FadeOutTarget() const { return ObjectRef(&fadeOutTarget); }
    ObjectRef FadeInTarget() const { return ObjectRef(&fadeInTarget); }

    bool _bgmSwitch = false;
    bool _soundSwitch = false;
    std::vector<std::shared_ptr<AudioInfo>> m_LtAudioInfoPool;  // at most 30
    // Records made while the cache was full, kept alive until released.
    std::vector<std::shared_ptr<AudioInfo>> m_ltOverflow;
    std::vector<std::shared_ptr<AudioInfo>> m_SkillAudioEffect;  // always empty
    std::vector<std::shared_ptr<AudioInfo>> m_ltGroupScratch;    // reused by ReleaseAudioGroup
    const char fadeOutTarget = 0;
    const char fadeInTarget = 0;
    TimeCallBack::CallBackInfoRef m_fadeOutCallBackInfo;
    TimeCallBack::CallBackInfoRef m_fadeInCallBackInfo;
    AudioInfoRef m_loadingBGM;  // the latest track asked for, until it is attached
};

}  // namespace Engine::Framework
