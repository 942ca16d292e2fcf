/*
 * Covers the engine's components as a group: lookup by type or name, copying through Instantiate,
 * and the rules of players and widgets. Lookup by type accepts derived kinds, while lookup by name
 * wants the exact registered name. Sliders and toggles tell their listeners about a changed value
 * but not about one set again. Each test builds its own objects inside the engine fixture.
 */
#include <gtest/gtest.h>

#include "runtime/components/Animator.h"
#include "runtime/components/Collider.h"
#include "runtime/components/ComponentType.h"
#include "runtime/components/ParticleSystem.h"
#include "runtime/components/Renderer.h"
#include "runtime/ui/Button.h"
#include "runtime/ui/Image.h"
#include "runtime/ui/Slider.h"
#include "runtime/ui/Toggle.h"
#include "tests/fixtures/EngineFixture.h"

namespace rt {
namespace {

using ComponentsTest = vesk::test::EngineFixture;

TEST_F(ComponentsTest, FoundByTypeValueAndByRegisteredName) {
    GameObject& root = GameObject::Create("root");
    GameObject& child = GameObject::Create("child");
    child.transform().SetParent(&root.transform());
    root.AddComponent<MeshRenderer>();
    SkinnedMeshRenderer& skin = child.AddComponent<SkinnedMeshRenderer>();
    child.AddComponent<BoxCollider>();
    // Makes the flag in the lookups below matter: true includes inactive objects, false leaves
    // them out.
    child.SetActive(false);

    std::vector<Component*> found;
    GetComponentsInChildren(root, ComponentType::Of<Renderer>(), true, found);
    EXPECT_EQ(found.size(), 2u);  // derived kinds count as renderers
    // Emptied between lookups so that each check sees the result of one call alone.
    found.clear();
    GetComponentsInChildren(root, ComponentType::Of<Renderer>(), false, found);
    EXPECT_EQ(found.size(), 1u);
    found.clear();
    // A default ComponentType stands for no type and matches nothing.
    GetComponentsInChildren(root, ComponentType(), true, found);
    EXPECT_TRUE(found.empty());

    EXPECT_EQ(ComponentType::Of<SkinnedMeshRenderer>().FullName(), "rt.SkinnedMeshRenderer");
    EXPECT_TRUE(ComponentType::Of<Collider>().IsInstance(*child.GetComponent<BoxCollider>()));
    EXPECT_FALSE(ComponentType::Of<Collider>().IsInstance(skin));
    EXPECT_EQ(FindComponentInChildren(root, "rt.SkinnedMeshRenderer"), &skin);
    EXPECT_EQ(FindComponentInChildren(root, "rt.Renderer"), nullptr);  // names are exact
    // Both kinds of lookup reach the same component, even on an inactive object.
    EXPECT_EQ(child.GetComponent("rt.BoxCollider"), child.GetComponent<BoxCollider>());
}

TEST_F(ComponentsTest, CopiesCarryTheirData) {
    GameObject& original = GameObject::Create("model");
    original.AddComponent<SkinnedMeshRenderer>().shadowCastingMode = ShadowCastingMode::ShadowsOnly;
    original.AddComponent<Animator>().controllerName = "hero.controller";
    original.AddComponent<SphereCollider>().radius = 2.0f;
    // The values were set on the original before this call, so the copy can only have them if
    // Instantiate carries component data over.
    GameObject& copy = Instantiate(original);
    EXPECT_EQ(copy.GetComponent<SkinnedMeshRenderer>()->shadowCastingMode,
              ShadowCastingMode::ShadowsOnly);
    EXPECT_EQ(copy.GetComponent<Animator>()->controllerName, "hero.controller");
    EXPECT_EQ(copy.GetComponent<SphereCollider>()->radius, 2.0f);
}

TEST_F(ComponentsTest, PlayersAndEmitters) {
    GameObject& go = GameObject::Create("fx");
    ParticleSystem& quiet = go.AddComponent<ParticleSystem>();
    EXPECT_TRUE(quiet.isPlaying());  // plays on awake by default
    quiet.Stop();
    EXPECT_FALSE(quiet.isPlaying());
    Animation& animation = go.AddComponent<Animation>();
    EXPECT_FALSE(animation.Play());  // no clip
    animation.clipName = "idle";
    EXPECT_TRUE(animation.Play());
    EXPECT_EQ(animation.playingClip(), "idle");
    // A clip named in the call takes the place of the one playing and needs no change to clipName.
    EXPECT_TRUE(animation.Play("run"));
    EXPECT_EQ(animation.playingClip(), "run");
}

TEST_F(ComponentsTest, WidgetsKeepTheirValuesValidAndNotify) {
    GameObject& go = GameObject::Create("ui");
    Slider& slider = go.AddComponent<Slider>();
    std::vector<float> seen;
    slider.AddListener([&](float v) { seen.push_back(v); });
    slider.SetRange(10, 0);  // swapped
    // The swapped range is 0 to 10, so 15 is cut to 10 before it is stored and reported.
    slider.SetValue(15);
    EXPECT_EQ(slider.value(), 10.0f);
    slider.SetWholeNumbers(true);
    // With whole numbers on, 4.6 is stored as 5, which is 5 / 10 = 0.5 of the range.
    slider.SetValue(4.6f);
    EXPECT_EQ(slider.value(), 5.0f);
    EXPECT_EQ(slider.normalizedValue(), 0.5f);
    slider.SetValue(5.2f);  // rounds to the same value: no notice
    slider.SetValueWithoutNotify(1);
    // Two notices for four changes: 10 from the cut value and 5 from the rounded one. Switching to
    // whole numbers left 10 as it was and gave none.
    EXPECT_EQ(seen, (std::vector<float>{10, 5}));

    Button& button = go.AddComponent<Button>();
    int clicks = 0;
    button.AddListener([&] { ++clicks; });
    EXPECT_TRUE(button.Click());
    button.interactable = false;
    EXPECT_FALSE(button.Click());
    // Switched back on so that the inactive object is the only reason left for the next click to
    // be refused.
    button.interactable = true;
    go.SetActive(false);
    EXPECT_FALSE(button.Click());
    // Of three clicks only the first reached the listener.
    EXPECT_EQ(clicks, 1);

    Image& image = go.AddComponent<Image>();
    image.SetFillAmount(1.5f);
    EXPECT_EQ(image.fillAmount(), 1.0f);
    Toggle& toggle = go.AddComponent<Toggle>();
    int flips = 0;
    toggle.AddListener([&](bool) { ++flips; });
    toggle.SetIsOn(true);
    // The toggle is already on, so the second call does not notify.
    toggle.SetIsOn(true);
    EXPECT_EQ(flips, 1);
}

}  // namespace
}  // namespace rt
