/*
 * Covers the component that wraps another component and passes position, rotation and lookup calls
 * on to that component's object. SetUp puts a Text and a UIItem on one object and joins them with
 * SetRawObject, which the accessors need before they can reach a transform. The wrapped object may
 * be destroyed before the wrapper, and the accessors then answer with defaults.
 */
#include "framework/util/UIItem.h"

#include <gtest/gtest.h>

#include "runtime/components/Renderer.h"
#include "runtime/ui/Image.h"
#include "runtime/ui/Text.h"
#include "tests/fixtures/EngineFixture.h"

namespace Engine::Framework {
namespace {

class UIItemTest : public vesk::test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        m_go = &rt::GameObject::Create("label");
        m_text = &m_go->AddComponent<rt::Text>();
        m_item = &m_go->AddComponent<UIItem>();
        m_item->SetRawObject(m_text);
    }
    // Borrowed pointers that the fixture does not free; they must not be used once a test has
    // destroyed m_go.
    rt::GameObject* m_go = nullptr;
    rt::Text* m_text = nullptr;
    UIItem* m_item = nullptr;
};

TEST_F(UIItemTest, RawObjectAccessAndBehaviourTest) {
    EXPECT_EQ(m_item->Behaviour(), m_text);
    EXPECT_EQ(m_item->WrappedGameObject(), m_go);
    EXPECT_EQ(m_item->WrappedTransform(), &m_go->transform());
    m_go->AddComponent<rt::Image>();
    EXPECT_NE(m_item->GetComponent("rt.UI.Image"), nullptr);
    EXPECT_EQ(m_item->GetComponent("rt.UI.Slider"), nullptr);

    // A renderer is a component but not a behaviour.
    rt::MeshRenderer& renderer = m_go->AddComponent<rt::MeshRenderer>();
    // A second wrapper on the same object, joined to the renderer instead of the Text, so the two
    // wrappers can be compared.
    UIItem& other = m_go->AddComponent<UIItem>();
    other.SetRawObject(&renderer);
    EXPECT_EQ(other.Behaviour(), nullptr);
    EXPECT_EQ(other.RawObject(), &renderer);
    EXPECT_EQ(other.WrappedGameObject(), m_go);
    // The object does have a Text, yet a lookup through the renderer's wrapper gives null.
    EXPECT_EQ(other.GetComponent("rt.UI.Text"), nullptr);
}

TEST_F(UIItemTest, PositionSettersWriteZeroDepth) {
    m_go->transform().localPosition = {1, 2, 3};
    // Setting x alone also resets the depth: {1, 2, 3} becomes {5, 2, 0}.
    m_item->SetLocalPositionX(5);
    EXPECT_EQ(m_go->transform().localPosition, (rt::Vector3{5, 2, 0}));
    m_item->SetLocalPositionY(7);
    EXPECT_EQ(m_item->GetLocalPosition(), (rt::Vector3{5, 7, 0}));
    m_item->SetLocalPosition({1, 1, 9});
    EXPECT_EQ(m_item->GetLocalPositionX(), 1.0f);

    rt::GameObject& parent = rt::GameObject::Create("canvas");
    parent.transform().localPosition = {10, 20, 30};
    m_go->transform().SetParent(&parent.transform(), false);
    m_item->SetPositionXY(11, 22);
    EXPECT_EQ(m_item->GetPosition(), (rt::Vector3{11, 22, 0}));
    // World {11, 22, 0} under a parent at {10, 20, 30} is local {1, 2, -30}: the zero depth
    // applies to the world position, not the local one.
    EXPECT_EQ(m_go->transform().localPosition, (rt::Vector3{1, 2, -30}));
    m_item->SetPositionX(12);
    EXPECT_EQ(m_item->GetPositionY(), 22.0f);
}

TEST_F(UIItemTest, RotationAccessorsKeepTheOtherAnglesNormalised) {
    // Angles are read back in the range from 0 to 360, so -30 comes out as 330.
    m_item->SetLocalRotationXYZ(10, -30, 20);
    EXPECT_NEAR(m_item->GetLocalRotationY(), 330.0f, 1e-3f);
    m_item->SetLocalRotationZ(45);
    const rt::Vector3 e = m_item->GetLocalRotationEuler();
    EXPECT_NEAR(e.x, 10.0f, 1e-3f);
    EXPECT_NEAR(e.y, 330.0f, 1e-3f);
    EXPECT_NEAR(e.z, 45.0f, 1e-3f);
    // The object has no parent, so world and local angles agree and x still holds the 10 set
    // above.
    m_item->SetRotationY(90);
    EXPECT_NEAR(m_item->GetRotationY(), 90.0f, 1e-3f);
    EXPECT_NEAR(m_item->GetRotationX(), 10.0f, 1e-3f);
    m_item->SetRotation(rt::Quaternion::identity());
    EXPECT_EQ(m_item->GetLocalRotation(), rt::Quaternion::identity());
}

TEST_F(UIItemTest, DestroyedWrappedObjectMakesAccessorsInert) {
    // The wrapper lives on an object of its own so that it outlives the Text it wraps.
    rt::GameObject& other = rt::GameObject::Create("holder");
    UIItem& item = other.AddComponent<UIItem>();
    item.SetRawObject(m_text);
    rt::Destroy(m_go);
    EXPECT_EQ(item.RawObject(), nullptr);
    EXPECT_EQ(item.WrappedTransform(), nullptr);
    item.SetLocalPositionX(3);  // nothing to move, no crash
    EXPECT_EQ(item.GetLocalPosition(), rt::Vector3::zero());
    EXPECT_EQ(item.GetRotation(), rt::Quaternion::identity());
}

}  // namespace
}  // namespace Engine::Framework
