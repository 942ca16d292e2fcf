/*
 * Turns sound requests into playing instances. A request takes a free record, starts a use with
 * SetInfo and loads the template; the completion brings back the Index it was started with, so it
 * attaches a player only while that use lasts. Effects then loop or time their own release. Music
 * passes through three holders, m_loadingBGM, CurAudioInfo and FadeOutAudioInfo, and the two
 * per-frame fade ticks set its volume from the time left on their timed callbacks.
 */
#include "framework/audio/AudioManager.h"

#include <algorithm>

#include "framework/resource/ResourceManagerBasic.h"
#include "framework/util/LogUtils.h"
#include "runtime/assets/TemplateAsset.h"
#include "runtime/audio/AudioSystem.h"

namespace Engine::Framework {
namespace {

bool IsLoopType(int audioType) {
    return audioType == static_cast<int>(E_AudioType::LoopEffect) ||
           audioType == static_cast<int>(E_AudioType::LoopSkillEffect);
}

// An id without a table entry leaves StrPath unset; loads and log lines then get an empty string
// instead of dereferencing an empty optional.
std::string PathText(const std::optional<std::string>& path) {
    return path ? *path : "";
}

// The fading record's player; none once it lost it, after the fade's error
// line, with the record released and the manager's hold on it dropped.
rt::AudioSource* FadingPlayer(std::shared_ptr<AudioInfo>& info, const char* line) {
    rt::AudioSource* source = info->Source.Get();
    if (source == nullptr) {
        LogUtils::LogError(line + PathText(info->StrPath));
        info->Release();
        // info refers to the manager's own member (CurAudioInfo or FadeOutAudioInfo), so after
        // this reset later ticks return at their null check and the error is logged once.
        info.reset();
    }
    return source;
}

}  // namespace

// Takes the first free record of the cache, else makes one. The record stays free until SetInfo is
// called, so call SetInfo before asking again, or the same record may be handed out twice.
std::shared_ptr<AudioInfo> AudioManager::GetFreeAudioInfo() {
    for (const auto& info : m_LtAudioInfoPool) {
        if (info->IsFree()) {
            return info;
        }
    }
    auto info = std::make_shared<AudioInfo>();
    if (m_LtAudioInfoPool.size() < static_cast<std::size_t>(CACHE_AUDIOINFO_COUNT)) {
        m_LtAudioInfoPool.push_back(info);
    } else {
        // Sweep before adding: the new record is itself still free and would be erased with the
        // old ones. Released overflow records stay in the list until the next one is made.
        std::erase_if(m_ltOverflow, [](const auto& old) { return old->IsFree(); });
        m_ltOverflow.push_back(info);
    }
    return info;
}

void AudioManager::PlayOneShot(int sourceId, int audioType, Action onAudioLoaded) {
    PlayEffect(sourceId, audioType, std::move(onAudioLoaded), 1.0f, 0, true);
}

void AudioManager::PlayOneShotVolume(int sourceId, int audioType, Action onAudioLoaded,
                                     float volume, int groupId) {
    PlayEffect(sourceId, audioType, std::move(onAudioLoaded), volume, groupId, true);
}

AudioInfoRef AudioManager::Play(int sourceId, int audioType, Action onAudioLoaded) {
    // The handle is built after PlayEffect has run SetInfo, so it remembers the new Index. With
    // effects off it is built from null and reads empty.
    return AudioInfoRef(PlayEffect(sourceId, audioType, std::move(onAudioLoaded), 1.0f, 0, false));
}

AudioInfoRef AudioManager::PlayVolume(int sourceId, int audioType, Action onAudioLoaded,
                                      float volume, int groupId) {
    return AudioInfoRef(
        PlayEffect(sourceId, audioType, std::move(onAudioLoaded), volume, groupId, false));
}

std::shared_ptr<AudioInfo> AudioManager::PlayEffect(int sourceId, int audioType,
                                                    Action onAudioLoaded, float volume, int groupId,
                                                    bool bAutoRelease) {
    if (!_soundSwitch) {
        return nullptr;
    }
    std::shared_ptr<AudioInfo> info = GetFreeAudioInfo();
    info->SetAutoRelease(bAutoRelease);
    info->SetInfo(sourceId, static_cast<E_AudioType>(audioType), volume, groupId);
    // Copied after SetInfo, which assigns it. If this request got Index 7 and the record is
    // released and reused as 8 before the load ends, the completion compares 7 with 8 and attaches
    // nothing.
    const int index = info->Index;
    const std::weak_ptr<AudioInfo> weak = info;
    ResourceManager::Instance().LoadResource(
        PathText(info->StrPath),
        [this, weak, index, onAudioLoaded = std::move(onAudioLoaded)](const std::string&,
                                                                      const rt::AssetPtr& obj) {
            OnEffectLoaded(weak.lock(), index, obj, onAudioLoaded);
        },
        E_LoadPRI::SceneItem, E_ResourcePersistType::AutoRelease, true, false);
    return info;
}

void AudioManager::OnEffectLoaded(const std::shared_ptr<AudioInfo>& info, int index,
                                  const rt::AssetPtr& obj, const Action& onAudioLoaded) {
    // Both tests are needed: a reused record has another Index, while one released and not yet
    // reused keeps its Index but is free.
    const bool current = info && info->Index == index && !info->IsFree();
    if (!obj) {
        if (current) {
            LogUtils::LogError("load audio failed !!!  resourcePath:" + PathText(info->StrPath));
            info->ReleaseAfterFailedLoad();
        }
        return;
    }
    if (!current) {
        // Released (or reused) while loading. Its Release already gave this
        // load's reference back; unloading here would destroy every other
        // live instance of the same sound.
        return;
    }
    if (!rt::AssetCast<rt::TemplateAsset>(obj)) {
        const std::string path = PathText(info->StrPath);
        LogUtils::LogError("audio resource is not a scene object template:" + path);
        // The load itself succeeded, so it is unloaded here by path; ReleaseAfterFailedLoad then
        // ends the use without giving a reference back a second time.
        ResourceManager::Instance().UnLoadResource(path);
        info->ReleaseAfterFailedLoad();
        return;
    }
    // On failure SetAudioSource has already released the record, so there is nothing to undo, and
    // onAudioLoaded is not called.
    if (!info->SetAudioSource()) {
        return;
    }
    if (IsLoopType(static_cast<int>(info->EAudioType))) {
        if (rt::AudioSource* source = info->Source.Get()) {
            source->SetLoop(true);
        }
    } else {
        // Acts only on records set to auto-release; a one-shot started through Play or PlayVolume
        // stays in use until its caller releases it.
        info->BeginAutoRelease();
    }
    if (onAudioLoaded) {
        onAudioLoaded();
    }
}

void AudioManager::PlayBGM(int sourceId, Action onAudioLoaded) {
    if (!_bgmSwitch) {
        return;
    }
    if (CurAudioInfo && CurAudioInfo->SourceId == sourceId) {
        return;
    }
    std::shared_ptr<AudioInfo> info = GetFreeAudioInfo();
    info->SetAutoRelease(false);
    info->SetInfo(sourceId, E_AudioType::Background, Volume, 0);
    const int index = info->Index;
    const std::weak_ptr<AudioInfo> weak = info;
    // Set before the load starts: should the completion run inside LoadResource, it must find this
    // handle to clear it, or a later StopBGM would cut the playing track instead of fading it.
    m_loadingBGM = AudioInfoRef(info);
    ResourceManager::Instance().LoadResource(
        PathText(info->StrPath),
        [this, weak, index, onAudioLoaded = std::move(onAudioLoaded)](const std::string& path,
                                                                      const rt::AssetPtr& obj) {
            OnBGMLoaded(weak.lock(), index, path, obj, onAudioLoaded);
        },
        E_LoadPRI::SceneItem, E_ResourcePersistType::AutoRelease, false, false);
}

void AudioManager::OnBGMLoaded(const std::shared_ptr<AudioInfo>& info, int index,
                               const std::string& path, const rt::AssetPtr& obj,
                               const Action& onAudioLoaded) {
    const bool current = info && info->Index == index && !info->IsFree();
    if (!obj) {
        LogUtils::LogError("load BGM audio failed !!!  resourcePath:" + path);
        if (current) {
            info->ReleaseAfterFailedLoad();
        }
        return;
    }
    if (!rt::AssetCast<rt::TemplateAsset>(obj)) {
        LogUtils::LogError("audio resource is not a scene object template:" + path);
        ResourceManager::Instance().UnLoadResource(path);
        if (current) {
            info->ReleaseAfterFailedLoad();
        }
        return;
    }
    if (!current) {
        // Released while loading (the music was stopped); that Release
        // already gave this load's reference back, so the count is left alone.
        return;
    }
    if (info->StrPath != path) {
        LogUtils::LogError("pathName is error    path:" + path);
        return;
    }
    if (!info->SetBGMAudioSource()) {
        return;
    }
    // Done only once the new track has its player, so a failed one leaves the old music playing. A
    // track still current here is cut at once; for a crossfade, StopBGM(true) must first have
    // moved it to FadeOutAudioInfo.
    if (CurAudioInfo) {
        CurAudioInfo->Release();
        CurAudioInfo.reset();
    }
    info->Source->SetVolume(0.0f);
    CurAudioInfo = info;
    // A newer request may have taken over the handle; it is then kept, so that StopBGM can still
    // drop that load.
    if (m_loadingBGM.Get() == info.get()) {
        m_loadingBGM = {};  // playing now: a stop fades it out
    }
    FadeIn();
    if (onAudioLoaded) {
        onAudioLoaded();
    }
}

void AudioManager::StopBGM(bool isFade, Action onFadeOutEnd) {
    // A track still loading would otherwise start once loaded, after the stop.
    m_loadingBGM.Release();
    m_loadingBGM = {};
    if (!CurAudioInfo) {
        return;
    }
    // There is one fade-out slot. While an earlier track is still fading, the current one is
    // released at once, and onFadeOutEnd is not called.
    if (!isFade || FadeOutAudioInfo) {
        CurAudioInfo->Release();
    } else {
        FadeOutAudioInfo = CurAudioInfo;
        FadeOut(std::move(onFadeOutEnd));
    }
    CurAudioInfo.reset();
}

// Ends current, loading and fading music without waiting. The fade callbacks are stopped too, so a
// pending onFadeOutEnd is not called.
void AudioManager::StopBGMForce() {
    StopBGM(false);
    TimeCallBack::StopAllSelf(FadeOutTarget());
    TimeCallBack::StopAllSelf(FadeInTarget());
    if (FadeOutAudioInfo) {
        FadeOutAudioInfo->Release();
        FadeOutAudioInfo.reset();
    }
    m_fadeOutCallBackInfo = {};
    m_fadeInCallBackInfo = {};
}

void AudioManager::FadeOut(Action onFadeOutEnd) {
    TimeCallBack::BeginForNormalCallBack(
        FadeOutTarget(), FADE_OUT_TIME,
        [this, onFadeOutEnd = std::move(onFadeOutEnd)](const ObjectRef&) {
            OnFadeOutTick(onFadeOutEnd);
        },
        TimeCallBack::E_Style_EveryFrame);
    m_fadeOutCallBackInfo = TimeCallBack::GetCallBackInfoByTarget(FadeOutTarget());
}

void AudioManager::OnFadeOutTick(const Action& onFadeOutEnd) {
    if (!m_fadeOutCallBackInfo || !FadeOutAudioInfo || FadeOutAudioInfo->IsFree()) {
        return;
    }
    rt::AudioSource* source = FadingPlayer(FadeOutAudioInfo, "FadeOut 文件被提前销毁了 ");
    if (source == nullptr) {
        return;
    }
    const float r = m_fadeOutCallBackInfo->fSurplus();
    if (r > 0.0f) {
        // Falls linearly: with 2 s left the factor is 1, with 1 s 0.5, with 0.5 s 0.25. The 0.5 is
        // 1 / FADE_OUT_TIME, so change both together.
        source->SetVolume(FadeOutAudioInfo->Volume * r * 0.5f);
        return;
    }
    // The slot is emptied before onFadeOutEnd runs, so a StopBGM(true) made from that callback can
    // start a fade of its own.
    FadeOutAudioInfo->Release();
    FadeOutAudioInfo.reset();
    m_fadeOutCallBackInfo = {};
    if (CurAudioInfo) {
        FadeIn();
    }
    if (onFadeOutEnd) {
        onFadeOutEnd();
    }
}

void AudioManager::FadeIn() {
    TimeCallBack::BeginForNormalCallBack(
        FadeInTarget(), FADE_IN_TIME, [this](const ObjectRef&) { OnFadeInTick(); },
        TimeCallBack::E_Style_EveryFrame);
    m_fadeInCallBackInfo = TimeCallBack::GetCallBackInfoByTarget(FadeInTarget());
}

void AudioManager::OnFadeInTick() {
    if (!m_fadeInCallBackInfo || !CurAudioInfo || CurAudioInfo->IsFree()) {
        return;
    }
    rt::AudioSource* source = FadingPlayer(CurAudioInfo, "FadeIn 文件被提前销毁了 ");
    if (source == nullptr) {
        return;
    }
    const float r = m_fadeInCallBackInfo->fSurplus();
    if (r <= 0.0f) {
        m_fadeInCallBackInfo = {};
        source->SetVolume(CurAudioInfo->Volume);
    } else {
        // Rises from silence: with 2 s left the factor is 0, with 1 s 0.5, with 0.5 s 0.75. The
        // 0.5 is tied to FADE_IN_TIME in the same way.
        source->SetVolume(CurAudioInfo->Volume * (1.0f - 0.5f * r));
    }
}

void AudioManager::PauseBGM() {
    if (CurAudioInfo) {
        CurAudioInfo->Pause();
    }
}

void AudioManager::ResumeBGM() {
    if (CurAudioInfo) {
        CurAudioInfo->Resume();
    }
}

void AudioManager::SetBGMVolume(float volume) {
    // Kept for later tracks as well: PlayBGM passes it to SetInfo.
    Volume = volume;
    if (CurAudioInfo) {
        CurAudioInfo->SetSoundVolume(volume);
    }
}

void AudioManager::SetSoundEffectVolume(float volume) {
    rt::AudioSystem::Get().SetListenerVolume(volume);
}

void AudioManager::ReleaseAudioGroup(int groupId) {
    // Over the records cached when the call starts.
    m_ltGroupScratch.assign(m_LtAudioInfoPool.begin(), m_LtAudioInfoPool.end());
    for (const auto& info : m_ltGroupScratch) {
        // The BAutoRelease test spares kept effects and the music, which also uses group 0, so
        // releasing group 0 does not stop the music.
        if (info->GroupId == groupId && info->BAutoRelease && !info->IsFree()) {
            info->Release();
        }
    }
    m_ltGroupScratch.clear();
}

// Free records are called too, which does nothing more, as Release is honoured once per use.
// Completions still pending then find no record or a free one and attach nothing.
void AudioManager::Release() {
    for (const auto& info : m_LtAudioInfoPool) {
        info->Release();
    }
    m_LtAudioInfoPool.clear();
}

}  // namespace Engine::Framework
