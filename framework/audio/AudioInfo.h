// AudioInfo: one sound request of AudioManager: which sound (resource id and
// the path the resource table gives for it), its kind, volume and group, and
// the pooled instance whose audio player plays it. Records are kept in the
// manager's cache of 30 and reused: SetInfo starts a use (state in use, a
// new Index), Release ends it (state free). Release is honoured once per
// use: it gives the instance back to the effect pool and the resource
// reference back once, however often it is called.
//
// AudioInfoRef: what callers keep. A record is reused for other sounds, so a
// caller's handle remembers the use (Index) it was handed out for and reads
// empty once that use ended; a late Release through it never stops the
// sound that reuses the record.
//
// Thread rule: main thread only. Ownership: records are shared; the
// manager's cache (or its list of records made while the cache was full)
// keeps each alive; timed callbacks and load completions hold weak handles.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "runtime/GameObject.h"
#include "runtime/Object.h"
#include "runtime/audio/AudioSource.h"

namespace Engine::Framework {

enum class E_AudioType : int {
    None = -1,  // a released record
    Effect = 0,
    Background = 1,
    LoopEffect = 2,
    SkillEffect = 3,
    LoopSkillEffect = 4,
};

// Free (0) or in use (1): the two in-use names share one value, so a record
// counts as loaded from the moment it is set up.
enum class E_AudioState : int {
    None = 0,
    Loading = 1,
    Loaded = 1,
};

class AudioInfo : public std::enable_shared_from_this<AudioInfo> {
public:
    // Seconds a one-shot effect outlives its clip before it releases itself.
    static constexpr float AUTO_RELEASE_MARGIN = 0.5f;

    static inline int AutoIndex = 0;  // set-ups so far

    int Index = 0;
    int SourceId = 0;
    std::optional<std::string> StrPath;
    rt::WeakRef<rt::GameObject> AudioTrans;
    rt::WeakRef<rt::AudioSource> Source;
    E_AudioType EAudioType = E_AudioType::None;
    E_AudioState EAudioState = E_AudioState::None;
    bool BAutoRelease = false;
    float Volume = 1.0f;
    int GroupId = 0;
    bool bPause = false;

    // Starts a use: new Index, the path looked up in the resource table
    // ("没有找到此资源 sourceId=" and no path when the id has none), state in use.
    void SetInfo(int sourceId, E_AudioType type, float volume, int groupId);
    void SetAutoRelease(bool bAutoRelease) { BAutoRelease = bAutoRelease; }
    // Takes an instance from the effect pool; false (and the record
    // released) when there is none or it has no audio player.
    bool SetAudioSource();
    // SetAudioSource, then looping, playing on activation, ignoring the
    // listener volume.
    bool SetBGMAudioSource();
    void SetPlaySpeed(float speed, float minValue, float maxValue);
    void SetSoundVolume(float volume);
    // For an auto-released record: Release after the clip's length + 0.5 s.
    void BeginAutoRelease();
    void Release();
    // Ends a use whose load failed: the resource manager already forgot the
    // path, so no reference is given back.
    void ReleaseAfterFailedLoad();
    bool IsFree() const { return EAudioState == E_AudioState::None; }
    bool IsLoaded() const { return EAudioState == E_AudioState::Loaded; }
    void Pause();
    void Resume();
    bool IsPause() const { return bPause; }
    void Play();

    // The record's target in TimeCallBack.
    const AudioInfo* Target() const { return this; }
};

class AudioInfoRef {
public:
    AudioInfoRef() = default;
    explicit AudioInfoRef(const std::shared_ptr<AudioInfo>& info)
        : m_info(info), m_index(info ? info->Index : 0) {}

    // The record while the use it was handed out for lasts, else none.
    AudioInfo* Get() const {
        const auto info = m_info.lock();
        if (!info || info->Index != m_index || info->IsFree()) {
            return nullptr;
        }
        return info.get();
    }
    explicit operator bool() const { return Get() != nullptr; }
    AudioInfo* operator->() const { return Get(); }
    // Releases the record if this use still lasts; true when it did.
    bool Release() const {
        if (AudioInfo* info = Get()) {
            info->Release();
            return true;
        }
        return false;
    }

private:
    std::weak_ptr<AudioInfo> m_info;
    int m_index = 0;
};

}  // namespace Engine::Framework
