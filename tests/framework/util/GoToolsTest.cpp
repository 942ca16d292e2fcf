/*
 * Drives the static GoTools helpers on real game objects and reads back the layers, rotations and
 * transforms they leave behind. Each test builds its own objects inside the engine fixture, calls
 * a helper and compares the result. Cases where a helper must do nothing, such as a null target,
 * sit beside the cases where it acts.
 */
#include "framework/util/GoTools.h"

#include <gtest/gtest.h>

#include "runtime/ui/Text.h"
#include "tests/fixtures/EngineFixture.h"

namespace Engine::Framework {
namespace {

using GoToolsTest = vesk::test::EngineFixture;

TEST_F(GoToolsTest, SetActiveAndScale) {
    rt::GameObject& go = rt::GameObject::Create("a");
    rt::Text& text = go.AddComponent<rt::Text>();
    GoTools::SetActive(&text, false);
    EXPECT_FALSE(go.activeSelf());
    GoTools::SetActive(&go, true);
    EXPECT_TRUE(go.activeSelf());
    // A null target has to be accepted without effect. The cast picks the game object form, as
    // SetActive also takes a component.
    GoTools::SetActive(static_cast<rt::GameObject*>(nullptr), true);

    // z differs from 1 by about 1e-6, so SetScale to 1 has to treat the scale as already equal and
    // leave the vector unwritten.
    go.transform().localScale = {1, 1, 1.000001f};
    GoTools::SetScale(&go.transform(), 1.0f);
    EXPECT_EQ(go.transform().localScale, (rt::Vector3{1, 1, 1.000001f}));
    GoTools::SetScale(&go.transform(), 2.0f);
    EXPECT_EQ(go.transform().localScale, (rt::Vector3{2, 2, 2}));
    GoTools::SetScale(nullptr, 2.0f);
}

TEST_F(GoToolsTest, ChangeLayerKeepsTheOverlayLayerAndSkipsTheExcept) {
    rt::GameObject& root = rt::GameObject::Create("root");
    rt::GameObject& a = rt::GameObject::Create("a");
    rt::GameObject& b = rt::GameObject::Create("b");
    rt::GameObject& c = rt::GameObject::Create("c");
    a.transform().SetParent(&root.transform());
    b.transform().SetParent(&a.transform());
    c.transform().SetParent(&root.transform());
    // root and b start on the kept layer, 13. The walk must leave their layer alone yet still
    // descend through root to reach a and c.
    root.SetLayer(GoTools::CONST_KEEP_LAYER);
    b.SetLayer(GoTools::CONST_KEEP_LAYER);
    GoTools::ChangeLayer(&root.transform(), 5);
    EXPECT_EQ(root.layer(), 13);
    EXPECT_EQ(a.layer(), 5);
    EXPECT_EQ(b.layer(), 13);
    EXPECT_EQ(c.layer(), 5);
    // The excepted transform a keeps the 5 from the first call, while its sibling c moves on to 7.
    GoTools::ChangeLayer(&root.transform(), 7, &a.transform());
    EXPECT_EQ(a.layer(), 5);
    EXPECT_EQ(c.layer(), 7);
}

TEST_F(GoToolsTest, FacingRotations) {
    rt::Quaternion q;
    // Straight up has no x-z part and so no heading: the call fails and resets q to identity.
    EXPECT_FALSE(GoTools::ToRotationH({0, 1, 0}, q));
    EXPECT_EQ(q, rt::Quaternion::identity());
    // The height of 5 is dropped, which leaves a heading along +x: yaw 90 and pitch 0.
    EXPECT_TRUE(GoTools::ToRotationH({3, 5, 0}, q));
    EXPECT_NEAR(q.eulerAngles().y, 90.0f, 1e-3f);
    EXPECT_NEAR(q.eulerAngles().x, 0.0f, 1e-3f);
    EXPECT_NEAR(GoTools::GetAngleH(q), 90.0f, 1e-3f);
    // The heading comes back signed, as -40 and not 320.
    EXPECT_NEAR(GoTools::GetAngleH(rt::Quaternion::Euler(0, -40, 0)), -40.0f, 1e-3f);
    // A zero up vector also fails and overwrites the rotation left by the earlier success with
    // identity.
    EXPECT_FALSE(GoTools::ToRotation({1, 0, 0}, {0, 0, 0}, q));
    EXPECT_EQ(q, rt::Quaternion::identity());
    // The direction drops one unit for each unit forward, so the pitch is 45 degrees, and positive
    // pitch points down.
    EXPECT_TRUE(GoTools::ToRotation({0, -1, 1}, {0, 1, 0}, q));
    EXPECT_NEAR(q.eulerAngles().x, 45.0f, 1e-3f);  // looking down
}

TEST_F(GoToolsTest, CopyTransformTakesParentAndPlacement) {
    rt::GameObject& parent = rt::GameObject::Create("p");
    parent.transform().localPosition = {5, 0, 0};
    rt::GameObject& src = rt::GameObject::Create("src");
    src.transform().SetParent(&parent.transform(), false);
    src.transform().localPosition = {1, 2, 3};
    src.transform().localRotation = rt::Quaternion::Euler(0, 30, 0);
    src.transform().localScale = {2, 2, 2};
    rt::GameObject& dst = rt::GameObject::Create("dst");
    GoTools::CopyTransform(&src.transform(), &dst.transform());
    EXPECT_EQ(dst.transform().parent(), &parent.transform());
    EXPECT_EQ(dst.transform().localPosition, (rt::Vector3{1, 2, 3}));
    EXPECT_EQ(dst.transform().localRotation, src.transform().localRotation);
    EXPECT_EQ(dst.transform().localScale, (rt::Vector3{2, 2, 2}));
    // The parent's offset of 5 plus the local 1 gives x = 6, so the copied placement is local to
    // the copied parent.
    EXPECT_EQ(dst.transform().position(), (rt::Vector3{6, 2, 3}));
}

}  // namespace
}  // namespace Engine::Framework
