/*
 * Checks when two delegates count as equal: a bound member by its object and method, another
 * callable by an identity that its copies share.
 */
#include "framework/core/Delegate.h"

#include <gtest/gtest.h>

namespace Engine::Framework {
namespace {

struct Receiver {
    void OnA(int v) { sum += v; }
    void OnB(int v) { sum -= v; }
    int sum = 0;
};

TEST(DelegateTest, BoundMembersAreEqualWhenBoundAgain) {
    Receiver r;
    Receiver other;
    using D = Delegate<void(int)>;
    const D a = D::Bind(&r, &Receiver::OnA);
    EXPECT_TRUE(a == D::Bind(&r, &Receiver::OnA));
    EXPECT_FALSE(a == D::Bind(&r, &Receiver::OnB));
    EXPECT_FALSE(a == D::Bind(&other, &Receiver::OnA));
    a(5);
    EXPECT_EQ(r.sum, 5);
}

TEST(DelegateTest, CallablesHaveTheirOwnIdentitySharedByCopies) {
    int calls = 0;
    const Delegate<void()> a = [&calls] { ++calls; };
    // The same text makes a separate callable with an identity of its own, so a match needs the
    // original or a copy of it.
    const Delegate<void()> sameBody = [&calls] { ++calls; };
    const Delegate<void()> copy = a;
    EXPECT_TRUE(a == copy);
    EXPECT_FALSE(a == sameBody);
    copy();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(Delegate<void()>() == Delegate<void()>(nullptr));
    EXPECT_FALSE(Delegate<void()>() == a);
    EXPECT_FALSE(static_cast<bool>(Delegate<void()>()));
}

}  // namespace
}  // namespace Engine::Framework
