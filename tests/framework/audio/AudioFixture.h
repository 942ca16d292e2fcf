// AudioFixture: the resource fixture for sounds on the manual clock with the
// null audio device: the content of a sound (a WAV clip of silence written by
// Python, a template carrying an audio player for it) and frames as the
// application controller runs them.
#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/audio/AudioManager.h"
#include "framework/data/AESHelper.h"
#include "tests/framework/resource/ResourceFixture.h"
#include "tests/support/BundleMaker.h"
#include "tests/support/DataTableFiles.h"

namespace Engine::Framework::test {

inline const std::string kAudioDir = "Assets/Audio/package_audio/";

class AudioFixture : public ResourceFixture {
public:
    // A template whose audio player plays <kAudioDir><clip>.wav at volume 0.9.
    static std::string Player(const std::string& clip) {
        using nlohmann::json;
        return json{
            {"name", clip},
            {"components",
             json::array({{{"type", "rt.AudioSource"},
                           {"fields", {{"clip", kAudioDir + clip + ".wav"}, {"volume", 0.9}}}}})}}
            .dump();
    }
    static std::string Silence(float seconds) {
        return vesk::test::MakeWavSamples(
            1, 2, 1000, std::vector<int>(static_cast<std::size_t>(seconds * 1000)));
    }

    // The resource table (ids 1 to 100), each id's file below kAudioDir.
    void WriteResourceTable(const std::vector<std::pair<int, std::string>>& files) {
        using nlohmann::json;
        AESHelper::Instance().SetKey(vesk::test::kTableKey);
        vesk::test::WriteTable(
            m_writable, "IdArray.json",
            json::array({{{"Id", 1}, {"TableType", 117}, {"StartId", 1}, {"EndId", 100}}}));
        json rows = json::array();
        for (const auto& [id, file] : files) {
            rows.push_back({{"Id", id}, {"ResPath", kAudioDir + file}, {"ResName", file}});
        }
        vesk::test::WriteTable(m_writable, "ResourceData_1_100.json", rows);
    }

    static AudioManager& audio() { return AudioManager::Instance(); }
    // Frames of `dt` each, with the resource manager's update, as the controller runs them.
    void Advance(std::chrono::microseconds dt, int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            Step(dt);
            ResourceManagerBasic::Instance().Update(0.016f);
        }
    }
    // Runs frames until the current music is attached.
    void LoadMusic() {
        for (int i = 0; i < 20 && !(audio().CurAudioInfo && audio().CurAudioInfo->Source); ++i) {
            Advance(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(audio().CurAudioInfo && audio().CurAudioInfo->Source);
    }
};

}  // namespace Engine::Framework::test
