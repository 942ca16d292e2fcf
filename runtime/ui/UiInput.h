// UiInput: where a renderer hands the person's input that no button took.
// Digits that press a shown button stay with the renderer; every other key
// and every click on an interface object go to the one handler the game set
// (its scripting host). A renderer that takes input says so with
// SetPlayerPresent, so the game knows whether anyone is at the controls.
//
// Keys are named as the game reads them: a printable character by itself
// ("a", "3"), others by name ("left", "right", "up", "down", "return",
// "space", "backspace").
//
// Thread rule: main thread only. The handlers are owned here; the game
// clears them when it goes (SetHandlers({}, {})).
#pragma once

#include <functional>
#include <string_view>

namespace rt {

class GameObject;

class UiInput {
public:
    using KeyHandler = std::function<void(std::string_view key)>;
    using ClickHandler = std::function<void(GameObject& object)>;

    static UiInput& Get();

    void SetHandlers(KeyHandler onKey, ClickHandler onClick) {
        m_onKey = std::move(onKey);
        m_onClick = std::move(onClick);
    }
    void DeliverKey(std::string_view key) const {
        if (m_onKey) {
            m_onKey(key);
        }
    }
    // `object` is the topmost shown interface object under the pointer.
    void DeliverClick(GameObject& object) const {
        if (m_onClick) {
            m_onClick(object);
        }
    }

    bool playerPresent() const { return m_playerPresent; }
    void SetPlayerPresent(bool present) { m_playerPresent = present; }
    // True while a window (not the terminal) shows the scene.
    bool inWindow() const { return m_inWindow; }
    void SetInWindow(bool inWindow) { m_inWindow = inWindow; }

private:
    KeyHandler m_onKey;
    ClickHandler m_onClick;
    bool m_playerPresent = false;
    bool m_inWindow = false;
};

}  // namespace rt
