// VeskAdapter: the one host-supplied adapter (IVeskAdapter) through which the
// framework asks the questions only the host can answer: the ground height at
// a position, the sun's rotation, and the password text of a kind of
// packaged zip file. Without an adapter every question has a fixed answer
// (0, the identity rotation, no password).
//
// The package password is never held by the framework: a package asks
// HiddenWordDecompress_get("data") for the moment it needs the text, through
// a ScopedPackagePassword that wipes its copy when it goes.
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

// Overwrites the bytes of a secret before its memory is given back, in a way
// the compiler may not drop, and empties it.
void WipeSecret(std::string& secret);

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

// A copy of the package password ("data") for one operation, wiped when it
// goes. Empty when the adapter gives none.
class ScopedPackagePassword {
public:
    ScopedPackagePassword();
    ~ScopedPackagePassword() { WipeSecret(m_text); }
    ScopedPackagePassword(const ScopedPackagePassword&) = delete;
    ScopedPackagePassword& operator=(const ScopedPackagePassword&) = delete;
    bool empty() const { return m_text.empty(); }
    std::string_view text() const { return m_text; }
    // Null when empty, for libzip's "no password".
    const char* c_str() const { return m_text.empty() ? nullptr : m_text.c_str(); }

private:
    std::string m_text;
};

}  // namespace Engine::Framework
