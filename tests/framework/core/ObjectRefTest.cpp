/*
 * Pins down how ObjectRef holds and compares boxed values, borrowed pointers, shared objects,
 * arrays and engine objects. Equals and ReferenceEquals are set against each other, and As<T>
 * shows which type a reference can be read back as. The last test uses the engine fixture because
 * it creates and destroys a GameObject; the others need no engine.
 */
#include "framework/core/ObjectRef.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/Component.h"
#include "runtime/GameObject.h"
#include "tests/fixtures/EngineFixture.h"

namespace Engine::Framework {
namespace {

struct Base {
    virtual ~Base() = default;
    int a = 0;
};
struct Other {
    virtual ~Other() = default;
    int b = 0;
};
// Both bases hold data, so they lie at different addresses inside one Derived. Being polymorphic,
// either one can lead back to the whole object.
struct Derived : Base, Other {};
struct NoEquality {
    int x = 0;
};

TEST(ObjectRefTest, BoxedValuesCompareByValueButNotByIdentity) {
    const ObjectRef five = ObjectRef::Box(5);
    const ObjectRef otherFive = ObjectRef::Box(5);
    EXPECT_TRUE(ObjectRef::Equals(five, otherFive));
    EXPECT_FALSE(ObjectRef::ReferenceEquals(five, otherFive));
    EXPECT_TRUE(ObjectRef::ReferenceEquals(five, ObjectRef(five)));  // a copy is the same object
    EXPECT_FALSE(ObjectRef::Equals(five, ObjectRef::Box(6)));
    EXPECT_FALSE(ObjectRef::Equals(five, ObjectRef::Box(5L)));  // another type is never equal
    // A boxed literal equals a boxed std::string, so the text is compared and not the address of
    // the literal.
    EXPECT_TRUE(ObjectRef::Equals(ObjectRef::Box("text"), ObjectRef::Box(std::string("text"))));
    ASSERT_NE(five.As<const int>(), nullptr);
    EXPECT_EQ(*five.As<const int>(), 5);
    EXPECT_EQ(five.As<int>(), nullptr);  // boxed values are read-only
}

TEST(ObjectRefTest, MissingNeverEqualsPresent) {
    const ObjectRef none;
    EXPECT_TRUE(ObjectRef::Equals(none, ObjectRef(nullptr)));
    // A boxed 0 is a value like any other and must not pass for a missing one.
    EXPECT_FALSE(ObjectRef::Equals(none, ObjectRef::Box(0)));
    EXPECT_FALSE(ObjectRef::Equals(ObjectRef::Box(0), none));
    int* nullInt = nullptr;
    EXPECT_FALSE(ObjectRef(nullInt).HasValue());
}

TEST(ObjectRefTest, BorrowedPointersCompareByIdentityOnly) {
    std::string a = "same";
    std::string b = "same";
    EXPECT_FALSE(ObjectRef::Equals(ObjectRef(&a), ObjectRef(&b)));  // never read: not owned
    EXPECT_TRUE(ObjectRef::ReferenceEquals(ObjectRef(&a), ObjectRef(&a)));
    EXPECT_EQ(ObjectRef(&a).As<std::string>(), &a);
    const std::string* constA = &a;
    // Constness is part of the type asked for: a reference made from a const pointer gives no
    // writable access.
    EXPECT_EQ(ObjectRef(constA).As<std::string>(), nullptr);
    EXPECT_EQ(ObjectRef(constA).As<const std::string>(), &a);
}

TEST(ObjectRefTest, IdentityIsTheMostDerivedObject) {
    Derived d;
    Other* asOther = &d;
    Base* asBase = &d;
    // The two pointers hold different addresses, yet the references are identical, so identity
    // cannot be the address that was passed in.
    EXPECT_TRUE(ObjectRef::ReferenceEquals(ObjectRef(asOther), ObjectRef(asBase)));
    EXPECT_EQ(ObjectRef(asOther).As<Other>(), asOther);
    EXPECT_EQ(ObjectRef(asOther).As<Base>(), nullptr);  // exact type only
}

TEST(ObjectRefTest, SharedObjectsUseTheirEqualityOrIdentity) {
    auto text = std::make_shared<std::string>("x");
    EXPECT_TRUE(ObjectRef::Equals(ObjectRef(text), ObjectRef(std::make_shared<std::string>("x"))));
    auto plain = std::make_shared<NoEquality>();
    auto plainTwin = std::make_shared<NoEquality>();
    // NoEquality has no operator==, so two separate objects differ even though both hold x = 0.
    EXPECT_FALSE(ObjectRef::Equals(ObjectRef(plain), ObjectRef(plainTwin)));
    EXPECT_TRUE(ObjectRef::Equals(ObjectRef(plain), ObjectRef(plain)));
    // The temporary shared_ptr ends with this statement; from here on the reference alone keeps
    // the string alive.
    const ObjectRef keeps(std::make_shared<std::string>("kept"));
    EXPECT_EQ(*keeps.As<std::string>(), "kept");
}

TEST(ObjectRefTest, ArraysCompareElementWise) {
    const std::vector<ObjectRef> a{ObjectRef::Box(1), ObjectRef::Box("two")};
    const std::vector<ObjectRef> b{ObjectRef::Box(1), ObjectRef::Box("two")};
    // Each element was boxed separately, so the arrays match through Equals on each pair and not
    // through identity.
    EXPECT_TRUE(ObjectRef::Equals(ObjectRef::Box(a), ObjectRef::Box(b)));
}

class Marker : public rt::Component {};

class ObjectRefEngineTest : public vesk::test::EngineFixture {};

TEST_F(ObjectRefEngineTest, DestroyedEngineObjectReadsEmptyButKeepsItsIdentity) {
    rt::GameObject& go = rt::GameObject::Create("target");
    Marker& marker = go.AddComponent<Marker>();
    const ObjectRef ref(&marker);
    EXPECT_EQ(ref.As<Marker>(), &marker);
    rt::Destroy(&go);  // not playing: immediate
    EXPECT_EQ(ref.As<Marker>(), nullptr);
    // HasValue stays true while As gives null, which tells a destroyed object from a reference
    // that was never set.
    EXPECT_TRUE(ref.HasValue());
    EXPECT_TRUE(ObjectRef::ReferenceEquals(ref, ObjectRef(ref)));
}

}  // namespace
}  // namespace Engine::Framework
