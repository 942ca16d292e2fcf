/*
 * These tests check the component that records a model's parts, so that other code can reach its
 * renderers, colliders, bones and animation without searching the hierarchy. Most of them build
 * the same small model, run Manifest::Build on its root and compare the stored references with the
 * parts the fixture remembers. The arrays are shared and constant: a rebuild keeps the same array
 * when nothing changed and makes a new one otherwise, so pointer equality is part of what is
 * tested. Terrain attach points, their debug boxes, the static lifecycle hooks, copying and the
 * shared mesh buffers are tested as well.
 */
#include "framework/resource/Manifest.h"

#include <gtest/gtest.h>

#include "framework/platform/GlobalTools.h"
#include "framework/resource/MeshDataCache.h"
#include "tests/fixtures/EngineFixture.h"

namespace Engine::Framework {
namespace {

// A model: root / body (skinned, collider) / head (mesh "_head") / shadow
// (shadow-only skinned) / fx (particles, trail, inactive) / line.
class ManifestTest : public vesk::test::EngineFixture {
protected:
    rt::GameObject& Child(rt::GameObject& parent, const char* name) {
        rt::GameObject& go = rt::GameObject::Create(name);
        go.transform().SetParent(&parent.transform(), false);
        return go;
    }
    // Makes seven objects with six renderers: body, head, hat, shadow, trail and line. The tests'
    // expected counts come from these numbers, so a part added here changes them. The root's name
    // is a parameter because it affects what Build collects.
    rt::GameObject& BuildModel(const char* rootName) {
        rt::GameObject& root = rt::GameObject::Create(rootName);
        root.AddComponent<rt::Animator>();
        rt::GameObject& body = Child(root, "body");
        m_body = &body.AddComponent<rt::SkinnedMeshRenderer>();
        body.AddComponent<rt::BoxCollider>();
        body.AddComponent<rt::Animation>();
        rt::GameObject& head = Child(body, "hero_head");
        m_head = &head.AddComponent<rt::MeshRenderer>();
        // This name also contains _head, so the search for the face renderer must tell it apart
        // from hero_head. The hat is expected as hairRender.
        rt::GameObject& hat = Child(head, "hero_headgear_low");
        m_hat = &hat.AddComponent<rt::MeshRenderer>();
        rt::GameObject& shadow = Child(root, "shadow");
        m_shadow = &shadow.AddComponent<rt::SkinnedMeshRenderer>();
        // Shadow-only casting is what sends this renderer to casterRenderer and keeps it out of
        // renderers and skinnedRenderers.
        m_shadow->shadowCastingMode = rt::ShadowCastingMode::ShadowsOnly;
        rt::GameObject& fx = Child(root, "fx");
        fx.AddComponent<rt::ParticleSystem>();
        fx.AddComponent<rt::TrailRenderer>();
        // Switched off after its components are added, so that the tests can tell a search
        // including inactive objects from one that skips them.
        fx.SetActive(false);
        rt::GameObject& line = Child(root, "line");
        m_line = &line.AddComponent<rt::LineRenderer>();
        return root;
    }
    // These point to the parts of the model built last; another BuildModel call overwrites them.
    rt::SkinnedMeshRenderer* m_body = nullptr;
    rt::MeshRenderer* m_head = nullptr;
    rt::MeshRenderer* m_hat = nullptr;
    rt::SkinnedMeshRenderer* m_shadow = nullptr;
    rt::LineRenderer* m_line = nullptr;
};

TEST_F(ManifestTest, BuildCollectsEveryKindIncludingInactiveParts) {
    rt::GameObject& root = BuildModel("hero");
    Manifest* m = Manifest::Build(&root);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(Manifest::Get(&root), m);
    EXPECT_TRUE(m->animator);
    EXPECT_TRUE(m->animation);
    ASSERT_EQ(m->renderers->size(),
              5u);  // body, head, hat, trail, line: the shadow caster is left out
    ASSERT_EQ(m->skinnedRenderers->size(), 1u);
    EXPECT_TRUE((*m->skinnedRenderers)[0].Is(m_body));
    EXPECT_TRUE(m->casterRenderer.Is(m_shadow));
    EXPECT_TRUE(m->lineRenderer.Is(m_line));
    EXPECT_TRUE(m->ExpressionRenderer.Is(m_head));
    EXPECT_TRUE(m->hairRender.Is(m_hat));
    EXPECT_EQ(m->colliders->size(), 1u);
    EXPECT_EQ(m->particleSystems->size(), 1u);
    EXPECT_EQ(m->trailRenderers->size(), 1u);
    // One entry for each object of the model, inactive fx included, with the root first.
    EXPECT_EQ(m->bones->size(), 7u);
    EXPECT_TRUE((*m->bones)[0].Is(&root));
    EXPECT_EQ(Manifest::Build(nullptr), nullptr);
    EXPECT_EQ(Manifest::Get(nullptr), nullptr);
}

TEST_F(ManifestTest, NoAnimModelsKeepNoLegacyAnimationAndRebuildKeepsArrays) {
    // Only the root's name differs from the other tests. The body still carries an Animation
    // component, yet the manifest must leave it out for this name.
    rt::GameObject& root = BuildModel("npc_noanim");
    Manifest* m = Manifest::Build(&root);
    EXPECT_FALSE(m->animation);
    const auto renderers = m->renderers;
    const auto bones = m->bones;
    EXPECT_EQ(Manifest::Build(&root), m);
    // Compares pointers, not contents. Code that keeps such an array can therefore tell from its
    // address whether the model changed.
    EXPECT_EQ(m->renderers, renderers);  // the very same arrays
    EXPECT_EQ(m->bones, bones);
    // Removes the hat's renderer but not its object. The rebuild must already treat it as gone
    // although no frame has run, which leaves body, head, trail and line.
    rt::Destroy(m_hat);
    Manifest::Build(&root);
    EXPECT_NE(m->renderers, renderers);
    EXPECT_EQ(m->renderers->size(), 4u);
    EXPECT_FALSE(m->hairRender);
}

TEST_F(ManifestTest, EmptyModelsGetSharedEmptyArraysAndOneManifest) {
    rt::GameObject& root = rt::GameObject::Create("box");
    rt::GameObject& inner = Child(root, "inner");
    // A manifest on an inner object would describe part of the same model a second time. Building
    // the root removes it.
    inner.AddComponent<Manifest>();
    Manifest* m = Manifest::Build(&root);
    // A model without parts gets the shared empty array instead of null, so readers can loop over
    // the result without a check.
    EXPECT_EQ(m->renderers, EmptyArray<rt::Renderer>());
    EXPECT_EQ(m->colliders, EmptyArray<rt::Collider>());
    EXPECT_EQ(inner.GetComponent<Manifest>(), nullptr);  // one manifest per model
}

TEST_F(ManifestTest, CollectComponentsByTypeStoresAndRemovesEntries) {
    rt::GameObject& root = BuildModel("hero");
    // The return value tells whether the call changed or set something, so the same search
    // repeated below returns false.
    EXPECT_TRUE(Manifest::CollectComponents<rt::Renderer>(&root, true));  // adds the manifest
    Manifest* m = Manifest::Get(&root);
    ASSERT_NE(m, nullptr);
    auto renderers = m->GetObjectCompnents("rt.Renderer");
    ASSERT_NE(renderers, nullptr);
    // Six here against five from Build, because this search takes every renderer and does not set
    // the shadow caster apart.
    EXPECT_EQ(renderers->size(), 6u);  // every kind, shadow casters and inactive parts included
    EXPECT_FALSE(Manifest::CollectComponents<rt::Renderer>(&root, true));  // unchanged
    EXPECT_EQ(m->GetObjectCompnents(rt::ComponentType::Of<rt::Renderer>()), renderers);
    // Leaving out inactive objects drops the trail on fx. The list differs from the stored one, so
    // the entry is replaced and its size goes from 6 to 5.
    EXPECT_TRUE(
        Manifest::CollectComponents<rt::Renderer>(&root, false));  // without the inactive fx
    EXPECT_EQ(m->GetObjectCompnents("rt.Renderer")->size(), 5u);

    // The search is valid, so it returns true, but an empty result stores no entry. The invalid
    // type and the null root below return false.
    EXPECT_TRUE(Manifest::CollectComponents<rt::SphereCollider>(&root, true));
    EXPECT_EQ(m->GetObjectCompnents("rt.SphereCollider"), nullptr);  // nothing found: no entry
    EXPECT_FALSE(Manifest::CollectComponents(&root, rt::ComponentType(), true));
    EXPECT_FALSE(Manifest::CollectComponents(nullptr, rt::ComponentType::Of<rt::Renderer>(), true));
    EXPECT_EQ(m->GetObjectCompnents(""), nullptr);
    EXPECT_EQ(m->GetObjectCompnents(rt::ComponentType()), nullptr);
    // Several searches ran, but only the one for renderers left an entry, and replacing it did not
    // add a second.
    EXPECT_EQ(m->componentArray.size(), 1u);
    EXPECT_EQ(m->componentArray[0].Length(), 5);
}

TEST_F(ManifestTest, CollectComponentsUnderAFreeKey) {
    rt::GameObject& root = BuildModel("hero");
    auto list = std::make_shared<const std::vector<rt::WeakRef<rt::Component>>>(
        std::vector<rt::WeakRef<rt::Component>>{m_head, m_hat});
    EXPECT_FALSE(Manifest::CollectComponents(&root, list, ""));
    // A default RefArray is refused, while the EmptyArray passed further down is accepted and
    // removes the entry. Deleting a key therefore takes an empty array, not a missing one.
    EXPECT_FALSE(Manifest::CollectComponents(&root, RefArray<rt::Component>(), "faces"));
    EXPECT_TRUE(Manifest::CollectComponents(&root, list, "faces"));
    Manifest* m = Manifest::Get(&root);
    EXPECT_EQ(m->GetObjectCompnents("faces"), list);
    EXPECT_TRUE(Manifest::CollectComponents(&root, EmptyArray<rt::Component>(), "faces"));
    EXPECT_EQ(m->GetObjectCompnents("faces"), nullptr);
}

TEST_F(ManifestTest, TerrainAttachTurnsInQuarterTurnsAndMirrorsNegativeHeadings) {
    TerrainAttach attach;
    attach.relativePos = {1, 2, 3};
    struct Case {
        float heading;
        rt::Vector3 expected;
    };
    // The sign of the heading does not matter, so -100 gives the same as 100, and full turns are
    // dropped, so 450 counts as 90. A quarter turn maps x and z to z and -x: (1, 3) becomes (3,
    // -1), and two of them give (-1, -3). The quarter turn holds at 134 but not at 135, which
    // gives the unturned position. Turned results have a height of 0, unturned ones keep 2.
    const Case cases[] = {
        {0, {1, 2, 3}},     {45, {1, 2, 3}},    {90, {3, 0, -1}},   {-90, {3, 0, -1}},
        {134, {3, 0, -1}},  {135, {1, 2, 3}},   {180, {-1, 0, -3}}, {270, {-3, 0, 1}},
        {315, {1, 2, 3}},   {-40, {1, 2, 3}},   {-100, {3, 0, -1}}, {450, {3, 0, -1}},
        {-450, {3, 0, -1}}, {-270, {-3, 0, 1}}, {360, {1, 2, 3}},   {-360, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heading);
        EXPECT_EQ(attach.GetPosition({0, c.heading, 0}, {}), c.expected);
    }
    // The offset is added before the turn: (1, 2, 3) plus (1, 1, 1) is (2, 3, 4), which turns into
    // (4, 0, -2). Adding it afterwards would give (4, 1, 0).
    EXPECT_EQ(attach.GetPosition({0, 90, 0}, {1, 1, 1}), (rt::Vector3{4, 0, -2}));
    EXPECT_EQ(attach.GetPosition({0, 0, 0}, {1, 1, 1}), (rt::Vector3{2, 3, 4}));
    // Values of an attach point that nobody has edited. The gizmo test relies on them for its
    // second point.
    EXPECT_EQ(attach.attachCubeMask, 3);
    EXPECT_EQ(attach.attachCellPass, 4);
    EXPECT_EQ(attach.attachMask, 0);
}

TEST_F(ManifestTest, AttachGizmosFollowTheSwitchesAndMasks) {
    rt::GameObject& root = rt::GameObject::Create("m");
    // With the model at x = 10 and turned by 90 degrees, the point (1, 0, 0) lands at (10, 0, -1),
    // which is the centre expected for the first box.
    root.transform().localPosition = {10, 0, 0};
    root.transform().localRotation = rt::Quaternion::Euler(0, 90, 0);
    Manifest& m = root.AddComponent<Manifest>();
    TerrainAttach point;
    point.relativePos = {1, 0, 0};
    point.attachCubeMask = 1;
    point.attachMask = 7;
    m.terrainAttachs = {point, TerrainAttach{}};
    std::vector<AttachGizmo> boxes;
    m.CollectAttachGizmos(boxes);
    // The three look switches are still off, so nothing is collected.
    EXPECT_TRUE(boxes.empty());
    m.lookCubemask = m.lookCellPass = m.lookMask = true;
    m.CollectAttachGizmos(boxes);
    // Two points and three switches give just two boxes, one for the cube mask and one for the
    // mask. attachCellPass keeps its default of 4 on both points and adds none.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NEAR(boxes[0].center.x, 10.0f, 1e-4f);
    EXPECT_NEAR(boxes[0].center.z, -1.0f, 1e-4f);
    EXPECT_EQ(boxes[0].color, Manifest::cubeMaskColor);
    EXPECT_NEAR(boxes[1].center.y, 0.4f, 1e-6f);
    EXPECT_EQ(boxes[1].color, Manifest::maskColor);
    EXPECT_EQ(boxes[1].size, (rt::Vector3{2, 0.2f, 2}));
}

TEST_F(ManifestTest, HooksReportAwakeEnableDisableWhileRunning) {
    // The hooks are tested in play mode, so the manifest must not take the application for an
    // editor.
    engine().application().SetPlaying(true);
    ASSERT_FALSE(Manifest::IsEditorMode());
    int awake = 0, enabled = 0, disabled = 0;
    // The hooks are static and these lambdas refer to local counters. They must be cleared at the
    // end, or a manifest in a later test would call into variables that no longer exist.
    Manifest::OnManifestAwake = [&](Manifest&) { ++awake; };
    Manifest::OnManifestEnable = [&](Manifest&) { ++enabled; };
    Manifest::OnManifestDisable = [&](Manifest&) { ++disabled; };
    rt::GameObject& root = rt::GameObject::Create("m");
    Manifest& m = root.AddComponent<Manifest>();
    root.SetActive(false);
    EXPECT_EQ(awake, 1);
    EXPECT_EQ(enabled, 1);
    EXPECT_EQ(disabled, 1);
    root.SetActive(true);
    // Awake and enable were reported without a frame, but Started is set only after the engine has
    // stepped.
    Step();
    EXPECT_TRUE(m.Started);
    Manifest::OnManifestAwake = nullptr;
    Manifest::OnManifestEnable = nullptr;
    Manifest::OnManifestDisable = nullptr;
}

TEST_F(ManifestTest, CopiesCarryContentButMustBeRebuilt) {
    rt::GameObject& root = BuildModel("hero");
    Manifest* m = Manifest::Build(&root);
    m->attachOffset = {1, 2, 3};
    m->terrainAttachs.resize(2);
    rt::GameObject& copy = rt::Instantiate(root);
    Manifest* cm = Manifest::Get(&copy);
    ASSERT_NE(cm, nullptr);
    EXPECT_EQ(cm->attachOffset, (rt::Vector3{1, 2, 3}));
    EXPECT_EQ(cm->terrainAttachs.size(), 2u);
    // The part lists are not copied, since they would point into the original model. Until Build
    // runs on the copy, its manifest looks like that of a model without renderers.
    EXPECT_TRUE(cm->renderers->empty());
    Manifest::Build(&copy);
    EXPECT_EQ(cm->renderers->size(), 5u);
    EXPECT_FALSE((*cm->renderers)[0].Is((*m->renderers)[0].Get()));
}

TEST_F(ManifestTest, MeshDataCacheListsAreSharedScratch) {
    auto& list = MeshDataCache::V3List.Begin();
    // Begin hands out one shared list and End leaves it empty, so the reference must not be used
    // for results after End.
    list.push_back({1, 2, 3});
    MeshDataCache::V3List.End();
    EXPECT_TRUE(MeshDataCache::V3List.List().empty());
    // Assign replaces whatever an earlier user left in this shared buffer, so the size is 3
    // whatever ran before.
    MeshDataCache::TrianglesCache.assign({0, 1, 2});
    EXPECT_EQ(MeshDataCache::TrianglesCache.size(), 3u);
}

}  // namespace
}  // namespace Engine::Framework
