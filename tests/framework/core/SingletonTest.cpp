/*
 * Tests two kinds of single instance: Singleton, a plain object created on first use, and
 * SingletonMono, a component living on a GameObject of its own. The plain kind is checked for one
 * instance and one initialisation. The component kind can also be released or destroyed and then
 * created again, so its tests step frames and compare which object Instance() returns.
 */
#include "framework/core/Singleton.h"

#include <gtest/gtest.h>

#include "framework/core/SingletonMono.h"
#include "tests/fixtures/EngineFixture.h"

namespace {

using Engine::Framework::Singleton;
using Engine::Framework::SingletonMono;

class Plain : public Singleton<Plain> {
public:
    // OnInit can see this 5 only after the whole constructor has run. Called from the base
    // constructor, a virtual call would not reach Plain at all.
    Plain() { fieldSetBeforeInit = 5; }
    int initCalls = 0;
    int fieldSeenByInit = 0;
    int fieldSetBeforeInit = 0;

protected:
    void OnInit() override {
        ++initCalls;
        fieldSeenByInit = fieldSetBeforeInit;
    }
};

TEST(SingletonPlain, OneInstanceInitialisedOnce) {
    Plain& a = Plain::Instance();
    Plain& b = Plain::Instance();
    EXPECT_EQ(&a, &b);
    EXPECT_EQ(a.initCalls, 1);
    EXPECT_EQ(a.fieldSeenByInit, 5) << "OnInit runs right after construction";
}

class Carrier : public SingletonMono<Carrier> {
public:
    RT_TYPE_NAME("Engine.Framework.Carrier")
    int inits = 0;
    int releases = 0;

protected:
    void OnSingletonInit() override { ++inits; }
    void OnSingletonRelease() override { ++releases; }
};

class SingletonCarrier : public vesk::test::EngineFixture {};

TEST_F(SingletonCarrier, CreatesANamedPersistentObjectAtTheOrigin) {
    engine().world().RegisterScene("A", [] {});
    Step();  // playing
    Carrier& c = Carrier::Instance();
    // The name is "!_" followed by the last part of the type name "Engine.Framework.Carrier".
    EXPECT_EQ(Carrier::InstanceName(), "!_Carrier");
    EXPECT_EQ(c.gameObject().name(), "!_Carrier");
    EXPECT_EQ(c.transform().localPosition, rt::Vector3::zero());
    EXPECT_EQ(c.transform().localScale, rt::Vector3::one());
    EXPECT_EQ(c.inits, 1);
    EXPECT_EQ(&Carrier::Instance(), &c);
    engine().world().LoadScene("A");
    Step();
    EXPECT_TRUE(Carrier::HasInstance()) << "survives a scene change";
    EXPECT_EQ(&Carrier::Instance(), &c);
}

TEST_F(SingletonCarrier, ReleaseThenRecreate) {
    Step();
    Carrier& first = Carrier::Instance();
    rt::WeakRef<Carrier> old(&first);
    first.Release();
    EXPECT_FALSE(Carrier::HasInstance());
    EXPECT_TRUE(first.IsRelease());
    EXPECT_EQ(first.releases, 1);
    Carrier& second = Carrier::Instance();
    // The released object exists until the frame ends, so the new one cannot reuse its address and
    // this comparison is meaningful.
    EXPECT_NE(&second, &first);
    EXPECT_TRUE(Carrier::HasInstance());
    Step();  // the old object goes at the end of the frame; the new one stays registered
    EXPECT_FALSE(old);
    EXPECT_EQ(&Carrier::Instance(), &second);
}

TEST_F(SingletonCarrier, SecondComponentDoesNotReplaceTheInstance) {
    Carrier& c = Carrier::Instance();
    Carrier& extra = rt::GameObject::Create("other").AddComponent<Carrier>();
    EXPECT_EQ(&Carrier::Instance(), &c);
    // A component added by hand while an instance is registered gets no OnSingletonInit.
    EXPECT_EQ(extra.inits, 0);
}

TEST_F(SingletonCarrier, DestroyedObjectWithoutReleaseClearsTheInstance) {
    Step();
    Carrier& c = Carrier::Instance();
    rt::Destroy(&c.gameObject());
    // The instance is cleared at once, before the Step that ends the frame.
    EXPECT_FALSE(Carrier::HasInstance());
    Step();
    Carrier& fresh = Carrier::Instance();
    EXPECT_TRUE(Carrier::HasInstance());
    EXPECT_EQ(fresh.inits, 1);
}

}  // namespace
