// Application: what the engine knows about the running application: its
// version name, platform, identifier, the three base folders, frame-rate and
// input settings, the busy indicator and opening URLs.
//
// The folders are plain paths without a trailing separator, set by the host
// before the first frame and not changed afterwards, so any thread may read
// them once the loop runs. Everything else is main thread only.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace rt {

enum class RuntimePlatform {
    LinuxPlayer,
    LinuxEditor,
    WindowsPlayer,
    WindowsEditor,
    OSXPlayer,
    OSXEditor,
    Android,
    IPhonePlayer,
};

const char* RuntimePlatformName(RuntimePlatform platform);

class Application {
public:
    Application() = default;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // --- identity ---
    std::string version = "1.0.0";
    std::string identifier = "com.lumenfold.tessel.gp";
    RuntimePlatform platform = RuntimePlatform::LinuxPlayer;
    // Our host is a player, never the development editor.
    bool isEditor() const {
        return platform == RuntimePlatform::LinuxEditor ||
               platform == RuntimePlatform::WindowsEditor || platform == RuntimePlatform::OSXEditor;
    }
    bool isMobilePlatform() const {
        return platform == RuntimePlatform::Android || platform == RuntimePlatform::IPhonePlayer;
    }

    // --- folders ---
    std::string persistentDataPath;   // writable data folder
    std::string streamingAssetsPath;  // shipped data folder
    std::string dataPath;             // application data folder

    // --- settings made by the entry objects ---
    int targetFrameRate = -1;  // -1: run as fast as possible
    bool runInBackground = false;
    bool multiTouchEnabled = true;

    // --- running state ---
    bool isPlaying() const { return m_playing.load(std::memory_order_acquire); }
    void SetPlaying(bool playing) { m_playing.store(playing, std::memory_order_release); }

    // --- busy indicator ---
    void StartActivityIndicator() { m_activityIndicator = true; }
    void StopActivityIndicator() { m_activityIndicator = false; }
    bool IsActivityIndicatorShown() const { return m_activityIndicator; }

    // --- URLs ---
    // Records the URL as opened and hands it to the host's opener (a desktop
    // host sets one that starts the desktop's URL opener; none: recorded only).
    void OpenURL(const std::string& url) {
        m_openedUrls.push_back(url);
        if (m_urlOpener) {
            m_urlOpener(url);
        }
    }
    const std::vector<std::string>& openedUrls() const { return m_openedUrls; }
    void SetUrlOpener(std::function<void(const std::string&)> opener) {
        m_urlOpener = std::move(opener);
    }

private:
    std::atomic<bool> m_playing{false};
    bool m_activityIndicator = false;
    std::vector<std::string> m_openedUrls;
    std::function<void(const std::string&)> m_urlOpener;
};

}  // namespace rt
