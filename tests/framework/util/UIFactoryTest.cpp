/*
 * Exercises the factory that turns a raw component into its registered wrapper. The fixture
 * registers a creator for rt::Button that attaches a UIButton, so Create gives that wrapper for a
 * button and hands back a component of a kind without a creator. Lookup by type name gives the
 * same results, and a destroyed component gives null.
 */
#include "framework/util/UIFactory.h"

#include <gtest/gtest.h>

#include "runtime/ui/Button.h"
#include "runtime/ui/Slider.h"
#include "runtime/ui/Text.h"
#include "tests/fixtures/EngineFixture.h"

namespace Engine::Framework {
namespace {

// Wrapper used by these tests. button() casts the raw object anew on each call and gives null when
// that object is missing or of another kind.
class UIButton : public UIItem {
public:
    RT_TYPE_NAME("Game.UI.UIButton")
    rt::Button* button() const { return dynamic_cast<rt::Button*>(RawObject()); }
};

class UIFactoryTest : public vesk::test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // A second creator for the same kind throws, so this relies on each test starting without
        // one for Button.
        UIFactory::Instance().RegisteCreator<rt::Button>(
            [](rt::Button& raw) -> UIItem* { return &UIFactory::AttachItem<UIButton>(raw); });
    }
};

TEST_F(UIFactoryTest, RegisteredTypesAreWrappedOthersHandedBack) {
    rt::GameObject& go = rt::GameObject::Create("panel");
    rt::Button& button = go.AddComponent<rt::Button>();
    rt::Text& text = go.AddComponent<rt::Text>();

    rt::Component* made = UIFactory::Instance().Create(&button);
    auto* wrapper = dynamic_cast<UIButton*>(made);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wrapper->button(), &button);
    EXPECT_EQ(&wrapper->gameObject(), &go);                  // owned by the wrapped object
    EXPECT_EQ(UIFactory::Instance().Create(&button), made);  // reused, not stacked
    EXPECT_EQ(UIFactory::Instance().Create(&text), &text);
    EXPECT_EQ(UIFactory::Instance().Create(nullptr), nullptr);
}

TEST_F(UIFactoryTest, DestroyedRawObjectsGiveNone) {
    rt::GameObject& go = rt::GameObject::Create("panel");
    // A weak reference reads as null after the destruction below, where a plain pointer would
    // dangle.
    rt::WeakRef<rt::Component> slider = &go.AddComponent<rt::Slider>();
    rt::Destroy(slider.Get());
    EXPECT_EQ(UIFactory::Instance().Create(slider), nullptr);

    rt::GameObject& other = rt::GameObject::Create("other");
    rt::WeakRef<rt::Component> button = &other.AddComponent<rt::Button>();
    rt::WeakRef<UIItem> item = dynamic_cast<UIItem*>(UIFactory::Instance().Create(button));
    ASSERT_TRUE(item);
    // The wrapper sits on the same object as the button, so destroying that object ends both.
    rt::Destroy(&other);
    EXPECT_FALSE(item);
    EXPECT_EQ(UIFactory::Instance().Create(button), nullptr);
}

TEST_F(UIFactoryTest, DuplicateRegistrationThrows) {
    try {
        // SetUp has already registered Button, so this is the second registration and FAIL is
        // reached only if it does not throw.
        UIFactory::Instance().RegisteCreator<rt::Button>(
            [](rt::Button&) -> UIItem* { return nullptr; });
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(),
                     "An item with the same key has already been added. Key: rt.UI.Button");
    }
}

TEST_F(UIFactoryTest, GetComponentExLooksUpByRegisteredName) {
    rt::GameObject& go = rt::GameObject::Create("panel");
    rt::Button& button = go.AddComponent<rt::Button>();
    rt::Text& text = go.AddComponent<rt::Text>();
    EXPECT_NE(dynamic_cast<UIButton*>(ExtentedGameObject::GetComponentEx(go, "rt.UI.Button")),
              nullptr);
    EXPECT_EQ(ExtentedComponent::GetComponentEx(button, "rt.UI.Text"), &text);
    EXPECT_EQ(ExtentedGameObject::GetComponentEx(go, "rt.UI.Image"), nullptr);
}

}  // namespace
}  // namespace Engine::Framework
