/*
 * Checks that creating, copying and destroying game objects through GameObjectCreator calls the
 * registered hooks with the right arguments. The fixture adds one recording lambda to each of the
 * three hook lists, and every call is appended to one vector, so the tests can check both order
 * and arguments. The last test works without the fixture and its hooks.
 */
#include "framework/util/GameObjectCreator.h"

#include <gtest/gtest.h>

#include "tests/fixtures/EngineFixture.h"

namespace {

using Engine::Framework::GameObjectCreator;

// One recorded hook call. The object is null in a "before" record, since it does not exist yet,
// and the original is null unless an object is being copied.
struct HookCall {
    std::string hook;
    rt::GameObject* go;
    const rt::GameObject* original;
    // Held as a string because the hook receives a string_view, which need not stay valid after
    // the call.
    std::string catalogue;
};

class Creator : public vesk::test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // The lambdas capture this, so they must not be called once the fixture object is gone.
        GameObjectCreator::OnBeforeCreate.push_back(
            [this](rt::GameObject* go, const rt::GameObject* o, std::string_view c) {
                calls.push_back({"before", go, o, std::string(c)});
            });
        GameObjectCreator::OnAfterCreate.push_back(
            [this](rt::GameObject* go, const rt::GameObject* o, std::string_view c) {
                calls.push_back({"after", go, o, std::string(c)});
            });
        GameObjectCreator::OnBeforeDestroy.push_back([this](rt::GameObject* go) {
            calls.push_back({"destroy", go, nullptr, {}});
        });
    }
    std::vector<HookCall> calls;
};

TEST_F(Creator, NewPassesNoObjectBeforeAndTheObjectAfter) {
    rt::GameObject& go = GameObjectCreator::New("thing", "ui");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].go, nullptr);
    EXPECT_EQ(calls[0].original, nullptr);
    EXPECT_EQ(calls[0].catalogue, "ui");
    EXPECT_EQ(calls[1].go, &go);
    EXPECT_EQ(calls[1].original, nullptr);
    EXPECT_EQ(go.name(), "thing");
}

TEST_F(Creator, InstantiatePassesTheSource) {
    // The source is created directly on the engine class, which records no hook calls, so the two
    // counted below come from Instantiate.
    rt::GameObject& source = rt::GameObject::Create("src");
    rt::GameObject& copy = GameObjectCreator::Instantiate(source, rt::Vector3{1, 2, 3},
                                                          rt::Quaternion::identity(), "fx");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].original, &source);
    EXPECT_EQ(calls[1].go, &copy);
    EXPECT_EQ(calls[1].original, &source);
    EXPECT_EQ(copy.transform().position(), rt::Vector3(1, 2, 3));
}

TEST_F(Creator, DestroyOfNothingCallsNoHook) {
    GameObjectCreator::Destroy(nullptr);
    EXPECT_TRUE(calls.empty());
    rt::GameObject& go = GameObjectCreator::New("x", "c");
    // New has just recorded its own two calls; they are cleared so that the destroy call is
    // counted alone.
    calls.clear();
    GameObjectCreator::Destroy(&go);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].hook, "destroy");
}

TEST(CreatorWithoutHooks, NewCreatesTheObject) {
    rt::GameObject& go = GameObjectCreator::New("", "c");
    EXPECT_EQ(go.name(), "");
    // The count of one relies on the world being empty when this test starts.
    EXPECT_EQ(rt::Engine::Get().world().objectCount(), 1u);
}

}  // namespace
