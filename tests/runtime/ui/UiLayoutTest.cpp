// Child lookup by path, show and hide by scale, rect anchors and the world's
// root objects: the pieces interface code finds and lays out widgets with.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "runtime/GameObject.h"
#include "runtime/ui/RectTransform.h"
#include "runtime/ui/Shown.h"
#include "runtime/ui/UiLayout.h"
#include "tests/fixtures/EngineFixture.h"

namespace {

class UiLayoutTest : public vesk::test::EngineFixture {
protected:
    static rt::GameObject& ChildOf(rt::GameObject& parent, const std::string& name) {
        rt::GameObject& child = rt::GameObject::Create(name);
        child.transform().SetParent(&parent.transform(), false);
        return child;
    }
};

TEST_F(UiLayoutTest, FindFollowsAPathOfChildNames) {
    rt::GameObject& root = rt::GameObject::Create("root");
    rt::GameObject& dialog = ChildOf(root, "Dialog");
    rt::GameObject& first = ChildOf(dialog, "Button");
    ChildOf(dialog, "Button");  // a second of the same name: the first wins
    rt::GameObject& label = ChildOf(first, "Label");
    ChildOf(root, "Dialog Copy");
    const std::vector<std::pair<std::string, rt::GameObject*>> cases = {
        {"Dialog", &dialog},
        {"Dialog/Button", &first},
        {"Dialog/Button/Label", &label},
        {"Label", nullptr},  // only below the given object, not anywhere
        {"Dialog/Missing", nullptr},
        {"", nullptr},
        {"/Dialog", nullptr},
        {"Dialog/", nullptr},
        {"Dialog//Button", nullptr},
        {"Dialog/Button/Label/Deeper", nullptr},
        {"dialog", nullptr},  // names compare exactly
    };
    for (const auto& [path, expected] : cases) {
        rt::Transform* found = root.transform().Find(path);
        EXPECT_EQ(found != nullptr ? &found->gameObject() : nullptr, expected)
            << '"' << path << '"';
    }
}

TEST_F(UiLayoutTest, ShownByScaleAlongTheHierarchy) {
    rt::GameObject& root = rt::GameObject::Create("root");
    rt::GameObject& dialog = ChildOf(root, "Dialog");
    rt::GameObject& text = ChildOf(dialog, "Text");
    EXPECT_TRUE(rt::IsShownInHierarchy(text));
    rt::SetShown(&dialog, false);
    EXPECT_EQ(dialog.transform().localScale, rt::Vector3::zero());
    EXPECT_TRUE(dialog.activeSelf()) << "hiding keeps the object active";
    EXPECT_TRUE(rt::IsShownSelf(text.transform()));
    EXPECT_FALSE(rt::IsShownInHierarchy(text));
    rt::SetShown(&dialog, true);
    EXPECT_EQ(dialog.transform().localScale, rt::Vector3::one());
    EXPECT_TRUE(rt::IsShownInHierarchy(text));
    // One flat axis is enough to hide; an inactive ancestor hides too.
    text.transform().localScale = {1, 0, 1};
    EXPECT_FALSE(rt::IsShownInHierarchy(text));
    text.transform().localScale = rt::Vector3::one();
    root.SetActive(false);
    EXPECT_FALSE(rt::IsShownInHierarchy(text));
    rt::SetShown(nullptr, true);  // an absent element is ignored
}

TEST_F(UiLayoutTest, AnchorsOffsetsAndPivotPlaceTheRect) {
    rt::GameObject& object = rt::GameObject::Create("panel");
    auto& rect = object.AddComponent<rt::RectTransform>();
    const rt::Rect parent{{10, 20}, {210, 120}};
    EXPECT_EQ(rect.ResolveRect(parent), (rt::Rect{{110, 70}, {110, 70}}))
        << "a point at the centre";
    rect.offsetMin = {5, 5};
    rect.offsetMax = {-5, -5};
    rect.StretchOverParent();
    EXPECT_EQ(rect.ResolveRect(parent), parent);
    EXPECT_EQ(rect.pivot, (rt::Vector2{0.5f, 0.5f}));
    rect.anchorMin = {0, 0};
    rect.anchorMax = {0.5f, 1};
    rect.offsetMin = {4, 0};
    rect.offsetMax = {0, -20};
    EXPECT_EQ(rect.ResolveRect(parent), (rt::Rect{{14, 20}, {110, 100}}));
    rect.pivot = {0, 1};
    EXPECT_EQ(rect.PivotPoint(parent), (rt::Vector2{14, 100}));
    // A copy of the object carries its layout.
    rt::GameObject& copy = rt::Instantiate(object);
    EXPECT_EQ(copy.GetComponent<rt::RectTransform>()->ResolveRect(parent),
              (rt::Rect{{14, 20}, {110, 100}}));
}

TEST_F(UiLayoutTest, RootObjectsInCreationOrderWithoutDestroyedOnes) {
    rt::GameObject& a = rt::GameObject::Create("a");
    rt::GameObject& b = rt::GameObject::Create("b");
    rt::GameObject& c = rt::GameObject::Create("c");
    ChildOf(a, "child");
    b.SetDontDestroyOnLoad();
    engine().application().SetPlaying(true);
    rt::Destroy(&c);  // deferred, but no longer a root from now on
    std::vector<rt::GameObject*> roots;
    engine().world().GetRootObjects(roots);
    EXPECT_EQ(roots, (std::vector<rt::GameObject*>{&a, &b}));
}

// Window pixels of each laid-out object, by name (-1 width: not laid out).
std::map<std::string, rt::PixelRect> BoxesOf(const rt::UiLayout& layout) {
    std::map<std::string, rt::PixelRect> boxes;
    for (const rt::UiBox& box : layout.boxes()) {
        boxes[box.object->name()] = box.rect;
    }
    return boxes;
}

TEST_F(UiLayoutTest, BoxesComeFromAnchorsOffsetsPivotAndScaleAgainstTheWindow) {
    // A 360x640 window: half a pixel per canvas unit.
    rt::GameObject& root = rt::GameObject::Create("root");
    root.AddComponent<rt::RectTransform>().StretchOverParent();
    const auto add = [&](const char* name, rt::Vector2 amin, rt::Vector2 amax, rt::Vector2 omin,
                         rt::Vector2 omax) -> rt::GameObject& {
        rt::GameObject& o = ChildOf(root, name);
        auto& r = o.AddComponent<rt::RectTransform>();
        r.anchorMin = amin;
        r.anchorMax = amax;
        r.offsetMin = omin;
        r.offsetMax = omax;
        return o;
    };
    add("top strip", {0, 1}, {1, 1}, {0, -100}, {0, 0});
    add("centre", {0.5f, 0.5f}, {0.5f, 0.5f}, {-100, -50}, {100, 50});
    rt::GameObject& doubled = add("doubled", {0.5f, 0.5f}, {0.5f, 0.5f}, {-100, -50}, {100, 50});
    doubled.transform().localScale = {2, 2, 1};
    doubled.GetComponent<rt::RectTransform>()->pivot = {0, 0};  // grows up and right
    rt::GameObject& hidden = add("hidden", {0, 0}, {1, 1}, {}, {});
    ChildOf(hidden, "inside hidden");
    rt::SetShown(&hidden, false);
    rt::GameObject& moved = ChildOf(root, "moved");  // no rect: the parent's, moved
    moved.transform().localPosition = {100, -200, 0};

    rt::UiLayout layout;
    std::vector<rt::GameObject*> roots{&root};
    layout.Compute(roots, 360, 640);
    EXPECT_FLOAT_EQ(layout.scale(), 0.5f);
    const auto boxes = BoxesOf(layout);
    const std::map<std::string, rt::PixelRect> want = {
        {"root", {0, 0, 360, 640}},      {"top strip", {0, 0, 360, 50}},
        {"centre", {130, 295, 100, 50}}, {"doubled", {130, 245, 200, 100}},
        {"moved", {50, 100, 360, 640}},
    };
    EXPECT_EQ(boxes, want);

    // Wider than the canvas: the centre stays centred, the strip reaches both edges.
    layout.Compute(roots, 720, 640);
    const auto wide = BoxesOf(layout);
    EXPECT_EQ(wide.at("top strip"), (rt::PixelRect{0, 0, 720, 50}));
    EXPECT_EQ(wide.at("centre"), (rt::PixelRect{310, 295, 100, 50}));
}

TEST_F(UiLayoutTest, TheTopmostAcceptedBoxIsHit) {
    rt::GameObject& root = rt::GameObject::Create("root");
    root.AddComponent<rt::RectTransform>().StretchOverParent();
    rt::GameObject& under = ChildOf(root, "under");
    under.AddComponent<rt::RectTransform>().StretchOverParent();
    rt::GameObject& over = ChildOf(under, "over");
    over.AddComponent<rt::RectTransform>();  // a point in the middle: zero size
    rt::UiLayout layout;
    std::vector<rt::GameObject*> roots{&root};
    layout.Compute(roots, 720, 1280);
    const auto any = [](const rt::GameObject&) { return true; };
    const auto notUnder = [](const rt::GameObject& o) { return o.name() != "under"; };
    ASSERT_NE(layout.HitTest(10, 10, any), nullptr);
    EXPECT_EQ(layout.HitTest(10, 10, any)->object, &under);
    EXPECT_EQ(layout.HitTest(10, 10, notUnder)->object, &root);
    EXPECT_EQ(layout.HitTest(-1, 10, any), nullptr);
}

}  // namespace
