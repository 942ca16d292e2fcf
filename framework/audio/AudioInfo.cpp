/*
 * Carries one sound through a use: SetInfo looks up the path and marks it Loading, SetAudioSource
 * attaches a pooled instance once the resource is there, and Release hands back the instance and
 * the resource reference. Between these steps the source may be absent, so the playback methods
 * check for it first. Volume and pause are stored on the object as well as applied to the source.
 */
#include "framework/audio/AudioInfo.h"

#include <algorithm>
#include <exception>

#include "framework/core/ObjectRef.h"
#include "framework/core/TimeCallBack.h"
#include "framework/data/DataManager.h"
#include "framework/data/FrameworkTables.h"
#include "framework/resource/ResourceManagerBasic.h"
#include "framework/util/LogUtils.h"

namespace Engine::Framework {
namespace {

// A missing row and an exception both end as nullopt, so callers have a single failure case to
// handle.
std::optional<std::string> LookUpPath(int sourceId) {
    try {
        if (const auto row = Data::DataManager::Instance().Get<Data::ResourceData>(sourceId)) {
            return row->ResPath;
        }
    } catch (const std::exception& e) {
        // A damaged table is the table's fault; the sound is simply missing.
        LogUtils::LogException(e);
    }
    return std::nullopt;
}

}  // namespace

// Each use gets a fresh Index, which lets a delayed release recognise that the object has since
// been reused. A failed lookup is only logged here; the state still becomes Loading, and
// SetAudioSource later fails on the empty path.
void AudioInfo::SetInfo(int sourceId, E_AudioType type, float volume, int groupId) {
    Index = ++AutoIndex;
    SourceId = sourceId;
    StrPath = LookUpPath(sourceId);
    if (!StrPath) {
        LogUtils::LogError("没有找到此资源 sourceId=" + std::to_string(sourceId));
    }
    Volume = volume;
    GroupId = groupId;
    EAudioType = type;
    EAudioState = E_AudioState::Loading;
}

bool AudioInfo::SetAudioSource() {
    EAudioState = E_AudioState::Loaded;
    rt::GameObject* instance =
        StrPath ? ResourceManager::Instance().GetPooled(*StrPath, E_PoolResourceTag::Effect)
                : nullptr;
    // Stored before the source is checked, so that Release can return an instance without an
    // AudioSource to the pool.
    AudioTrans = instance;
    rt::AudioSource* source = instance ? instance->GetComponent<rt::AudioSource>() : nullptr;
    if (source == nullptr) {
        Release();
        return false;
    }
    Source = source;
    // A pause requested while the sound was still loading had no source to act on, so it is
    // applied now.
    if (bPause) {
        source->Pause();
    }
    return true;
}

bool AudioInfo::SetBGMAudioSource() {
    if (!SetAudioSource()) {
        return false;
    }
    rt::AudioSource* source = Source.Get();
    source->SetLoop(true);
    source->playOnAwake = true;
    source->SetIgnoreListenerVolume(true);
    return true;
}

void AudioInfo::SetPlaySpeed(float speed, float minValue, float maxValue) {
    if (rt::AudioSource* source = Source.Get()) {
        // std::clamp is undefined when the upper bound is below the lower. Raising the upper bound
        // avoids that: limits of 1.0 and 0.5 give 1.0 for every speed.
        source->SetPitch(std::clamp(speed, minValue, std::max(minValue, maxValue)));
    }
}

void AudioInfo::SetSoundVolume(float volume) {
    Volume = volume;
    if (rt::AudioSource* source = Source.Get()) {
        source->SetVolume(volume);
    }
}

void AudioInfo::BeginAutoRelease() {
    if (!BAutoRelease) {
        return;
    }
    // Dropping the target's earlier timers makes a repeated call restart the countdown instead of
    // adding a second one.
    TimeCallBack::StopAllSelf(ObjectRef(Target()));
    const rt::AudioSource* source = Source.Get();
    // Without a source or clip the length is 0, so the release comes after AUTO_RELEASE_MARGIN
    // alone.
    const float length = source != nullptr && source->clip() ? source->clip()->length() : 0.0f;
    const std::weak_ptr<AudioInfo> weak = weak_from_this();
    const int index = Index;
    TimeCallBack::BeginForNormalCallBack(
        ObjectRef(Target()), length + AUTO_RELEASE_MARGIN,
        [weak, index](const ObjectRef&) {
            // The weak pointer keeps the timer from prolonging the object's life, and the index
            // guards against reuse: a timer set for index 7 does nothing once SetInfo has made it
            // 8.
            if (const auto self = weak.lock(); self && self->Index == index) {
                self->Release();
            }
        },
        TimeCallBack::E_Style_Once);
}

void AudioInfo::Release() {
    TimeCallBack::StopAllSelf(ObjectRef(Target()));
    // Taken before the type and state are reset, because the decision below concerns the sound as
    // it was on entry.
    const bool inUse = !IsFree();
    EAudioType = E_AudioType::None;
    EAudioState = E_AudioState::None;
    if (rt::GameObject* instance = AudioTrans.Get()) {
        ResourceManager::Instance().ReleasePooled(E_PoolResourceTag::Effect, instance);
    }
    // The reference was taken once per use; a second Release must not give
    // back a reference some other sound of the same path holds.
    if (inUse && StrPath) {
        ResourceManager::Instance().ReleaseResource(*StrPath);
    }
    StrPath.reset();
    AudioTrans = nullptr;
    Source = nullptr;
    // SetInfo does not touch this flag, so clearing it here keeps a pause from carrying over into
    // the next use.
    bPause = false;
}

void AudioInfo::ReleaseAfterFailedLoad() {
    // With the path cleared first, Release skips ReleaseResource, so a failed load gives back no
    // reference.
    StrPath.reset();
    Release();
}

void AudioInfo::Pause() {
    bPause = true;
    if (rt::AudioSource* source = Source.Get()) {
        source->Pause();
    }
}

void AudioInfo::Resume() {
    bPause = false;
    if (rt::AudioSource* source = Source.Get()) {
        source->UnPause();
    }
}

// Unlike Pause, a call made before the source is attached leaves no trace and is not repeated
// later.
void AudioInfo::Play() {
    if (rt::AudioSource* source = Source.Get()) {
        source->Play();
    }
}

}  // namespace Engine::Framework
