/*
 * Checks the static gateway to an optional adapter: without one, calls give fixed answers, and
 * with one they are forwarded to it. The adapter is shared static state that VeskAdapter owns, so
 * TearDown clears it to keep one test from affecting the next. The package password is read
 * through the same gateway when a ScopedPackagePassword is made.
 */
#include "framework/util/VeskAdapter.h"

#include <gtest/gtest.h>

#include <string>

namespace Engine::Framework {
namespace {

class ScriptedAdapter : public IVeskAdapter {
public:
    // Weighs x and z differently so that swapped arguments show: (3, 4) gives 34, not 43.
    float GetHeightInPosition(float x, float z) override { return x * 10 + z; }
    rt::Quaternion GetSunRotation(float timerScale) override { return {timerScale, 0, 0, 0}; }
    const char* HiddenWordDecompress_get(std::string_view type) override {
        // Copied into a string because the view may not outlive the call.
        m_lastType = std::string(type);
        return "secret";
    }
    std::string m_lastType;
};

class VeskAdapterTest : public ::testing::Test {
protected:
    void TearDown() override { VeskAdapter::SetAdapter(nullptr); }
};

TEST_F(VeskAdapterTest, FixedAnswersWithoutAnAdapter) {
    EXPECT_FALSE(VeskAdapter::IsAvailable());
    EXPECT_EQ(VeskAdapter::GetHeightInPosition(3, 4), 0.0f);
    EXPECT_EQ(VeskAdapter::GetSunRotation(2), rt::Quaternion::identity());
    EXPECT_EQ(VeskAdapter::HiddenWordDecompress_get("data"), nullptr);
}

TEST_F(VeskAdapterTest, ForwardsToTheAdapterUntilCleared) {
    auto adapter = std::make_unique<ScriptedAdapter>();
    // Ownership moves to VeskAdapter on the next line, so this pointer is valid only until the
    // adapter is cleared.
    ScriptedAdapter* seen = adapter.get();
    VeskAdapter::SetAdapter(std::move(adapter));
    EXPECT_TRUE(VeskAdapter::IsAvailable());
    EXPECT_EQ(VeskAdapter::GetHeightInPosition(3, 4), 34.0f);
    EXPECT_EQ(VeskAdapter::GetSunRotation(2).x, 2.0f);
    EXPECT_STREQ(VeskAdapter::HiddenWordDecompress_get("data"), "secret");
    EXPECT_EQ(seen->m_lastType, "data");

    VeskAdapter::SetAdapter(nullptr);
    EXPECT_FALSE(VeskAdapter::IsAvailable());
    EXPECT_EQ(VeskAdapter::HiddenWordDecompress_get("data"), nullptr);
}

// A package copies the password for one operation only; the copy asks for
// the "data" text and reads as "no password" without an adapter.
TEST_F(VeskAdapterTest, ScopedPackagePasswordCopiesTheDataTextOrNothing) {
    {
        const ScopedPackagePassword none;
        EXPECT_TRUE(none.empty());
        EXPECT_EQ(none.c_str(), nullptr);
    }
    auto adapter = std::make_unique<ScriptedAdapter>();
    ScriptedAdapter* seen = adapter.get();
    VeskAdapter::SetAdapter(std::move(adapter));
    const ScopedPackagePassword password;
    // The adapter was asked during construction, before text() or c_str() is called.
    EXPECT_EQ(seen->m_lastType, "data");
    EXPECT_EQ(password.text(), "secret");
    EXPECT_STREQ(password.c_str(), "secret");

    std::string secret = "to be wiped";
    WipeSecret(secret);
    EXPECT_TRUE(secret.empty());
}

}  // namespace
}  // namespace Engine::Framework
