// VeskAdapter: the one host-supplied adapter (IVeskAdapter) through which the
// framework asks the questions only the host can answer: the ground height at
// a position, the sun's rotation, and the password text of a kind of
// packaged zip file. Without an adapter every question has a fixed answer
// (0, the identity rotation, no password).
//
// The package password is never held by the framework: each package asks
// HiddenWordDecompress_get("data") when it is opened.
//
// Thread rule: main thread only (packages are opened there).
// Ownership: VeskAdapter owns the adapter it was given until SetAdapter
// replaces or clears it. A pointer returned by HiddenWordDecompress_get
// belongs to the adapter and is valid until its next call or its release;
// callers copy the text at once.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/Quaternion.h"

namespace Engine::Framework {

class IVeskAdapter {
public:
    virtual ~IVeskAdapter() = default;
    virtual float GetHeightInPosition(float x, float z) = 0;
    virtual rt::Quaternion GetSunRotation(float timerScale) = 0;
    // A zero-terminated 8-bit text, or null for "no password".
    virtual const char* HiddenWordDecompress_get(std::string_view type) = 0;
};

// An adapter for hosts and tools that take the package password from a
// setting (a file named on the command line): it answers "data" with that
// password, the rest with the fixed answers. The text lives only in memory.
class PasswordAdapter : public IVeskAdapter {
public:
    explicit PasswordAdapter(std::string password) : m_password(std::move(password)) {}
    float GetHeightInPosition(float, float) override { return 0.0f; }
    rt::Quaternion GetSunRotation(float) override { return rt::Quaternion::identity(); }
    const char* HiddenWordDecompress_get(std::string_view type) override {
        return type == "data" && !m_password.empty() ? m_password.c_str() : nullptr;
    }

private:
    std::string m_password;
};

class VeskAdapter {
public:
    // For the host's own use; the framework never reads it.
    static inline std::function<float()> funGetCurDayTime;

    // Replaces the adapter; null clears it.
    static void SetAdapter(std::unique_ptr<IVeskAdapter> adapter);
    static bool IsAvailable();
    static float GetHeightInPosition(float x, float z);
    static rt::Quaternion GetSunRotation(float timerScale);
    static const char* HiddenWordDecompress_get(std::string_view type);

private:
    static std::unique_ptr<IVeskAdapter>& Adapter();
};

}  // namespace Engine::Framework
