// Templates: parsed from JSON, refused when malformed or too deep, and
// instantiated into the World through the component factory.
#include <gtest/gtest.h>

#include "runtime/assets/ComponentFactory.h"
#include "runtime/assets/ContentJson.h"
#include "runtime/assets/TemplateAsset.h"
#include "runtime/components/ParticleSystem.h"
#include "runtime/ui/Button.h"
#include "runtime/ui/Image.h"
#include "runtime/ui/Slider.h"
#include "runtime/ui/Text.h"
#include "tests/fixtures/EngineFixture.h"

namespace vesk::test {
namespace {

// Checks the path from template JSON to live objects. Parse turns text into a TemplateAsset or
// gives null with a reason, Instantiate then builds the object tree, and the component factory
// supplies the types and reads their fields. Structural mistakes are refused while parsing,
// whereas unknown component types and wrong field values only lead to warnings when the template
// is instantiated. The last tests cover the nesting limits of templates and of content JSON in
// general. This helper parses under a fixed asset name.
std::shared_ptr<rt::TemplateAsset> Parse(const std::string& text, std::string& error) {
    return rt::TemplateAsset::Parse(
        "Assets/T/package_t/t.prefab",
        std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), error);
}

class TemplateAssetTest : public EngineFixture {};

// A root with three children whose order matters, since the test reaches them by index: 0 is Bar,
// 1 is Dialog and 2 is Fx. Dialog is inactive and its child Ok says nothing about it, so Ok shows
// how the state is inherited.
constexpr const char* kWindow = R"({
  "name": "Window", "layer": 5,
  "transform": {"position": [1, 2, 3], "rotation": [0, 0, 0, 1], "scale": [2, 2, 2]},
  "components": [{"type": "rt.UI.Image", "fields": {"spriteName": "bg", "fillAmount": 0.5,
                                                    "color": [1, 0, 0]}}],
  "children": [
    {"name": "Bar", "components": [{"type": "rt.UI.Slider",
        "fields": {"minValue": 0, "maxValue": 10, "value": 4, "wholeNumbers": true}}]},
    {"name": "Dialog", "active": false, "children": [
        {"name": "Ok", "components": [{"type": "rt.UI.Button", "fields": {"interactable": false}},
                                      {"type": "rt.UI.Text", "enabled": false,
                                       "fields": {"text": "OK", "fontSize": 30}}]}]},
    {"name": "Fx", "components": [{"type": "rt.ParticleSystem", "fields": {"playOnAwake": false}}]}
  ]})";

TEST_F(TemplateAssetTest, InstantiatesTheWholeTreeWithItsFields) {
    std::string error;
    const auto window = Parse(kWindow, error);
    ASSERT_NE(window, nullptr) << error;
    EXPECT_EQ(engine().world().objectCount(), 0u) << "parsing makes no scene objects";

    // The parent stays at its defaults, and the checks below read the local position and scale,
    // which must be the template's own numbers.
    rt::GameObject& parent = rt::GameObject::Create("Canvas");
    rt::GameObject* root = window->Instantiate(&parent.transform());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->name(), "Window(Clone)");
    EXPECT_EQ(root->layer(), 5);
    EXPECT_EQ(root->transform().parent(), &parent.transform());
    EXPECT_EQ(root->transform().localPosition, rt::Vector3(1, 2, 3));
    EXPECT_EQ(root->transform().localScale, rt::Vector3(2, 2, 2));
    const auto* image = root->GetComponent<rt::Image>();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->spriteName, "bg");
    EXPECT_FLOAT_EQ(image->fillAmount(), 0.5f);
    // The template gives three numbers for the color, and the missing alpha is taken as 1.
    EXPECT_EQ(image->color, rt::Color(1, 0, 0, 1));

    ASSERT_EQ(root->transform().childCount(), 3);
    const rt::GameObject& bar = root->transform().children()[0]->gameObject();
    const auto* slider = bar.GetComponent<rt::Slider>();
    ASSERT_NE(slider, nullptr);
    EXPECT_FLOAT_EQ(slider->maxValue(), 10.0f);
    // The value 4 lies between 0 and 10 and is whole, so neither the range nor wholeNumbers
    // changes it.
    EXPECT_FLOAT_EQ(slider->value(), 4.0f);
    EXPECT_TRUE(slider->wholeNumbers());

    const rt::GameObject& dialog = root->transform().children()[1]->gameObject();
    EXPECT_FALSE(dialog.activeSelf());
    const rt::GameObject& ok = dialog.transform().children()[0]->gameObject();
    // Ok itself is not marked inactive; it is off because its parent Dialog is.
    EXPECT_FALSE(ok.activeInHierarchy());
    EXPECT_FALSE(ok.GetComponent<rt::Button>()->interactable);
    EXPECT_EQ(ok.GetComponent<rt::Text>()->text, "OK");
    EXPECT_EQ(ok.GetComponent<rt::Text>()->fontSize, 30);
    // A component's own enabled flag is separate from the object's active state, and the template
    // can set it for each component.
    EXPECT_FALSE(ok.GetComponent<rt::Text>()->enabled());

    const auto* fx =
        root->transform().children()[2]->gameObject().GetComponent<rt::ParticleSystem>();
    ASSERT_NE(fx, nullptr);
    // Had Awake run before playOnAwake was set to false, the effect would already be playing here.
    EXPECT_FALSE(fx->isPlaying()) << "fields are applied before Awake";

    // One parsed template can be instantiated repeatedly, each time giving new objects. In this
    // form the given position replaces the template's own, so the result is (5, 0, 0) and not (1,
    // 2, 3).
    rt::GameObject* second = window->Instantiate(rt::Vector3(5, 0, 0), rt::Quaternion::identity());
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, root);
    EXPECT_EQ(second->transform().position(), rt::Vector3(5, 0, 0));
}

TEST_F(TemplateAssetTest, UnknownTypesAndWrongFieldsAreWarnedAndLeftOut) {
    std::string error;
    const auto t = Parse(R"({"components": [{"type": "Game.NotRegistered"},
        {"type": "rt.UI.Text", "fields": {"text": 7, "fontSize": "big", "color": [1]}}]})",
                         error);
    ASSERT_NE(t, nullptr) << error;
    rt::GameObject* o = t->Instantiate();
    ASSERT_NE(o, nullptr);
    // The unregistered type is left out and the object is still created with the rest. The count
    // of 1 also shows that the transform is not in this list.
    EXPECT_EQ(o->components().size(), 1u);
    const auto* text = o->GetComponent<rt::Text>();
    ASSERT_NE(text, nullptr);
    // A field of the wrong type leaves the member at its default, here an empty text and a font
    // size of 14, and the component itself is kept.
    EXPECT_EQ(text->text, "");
    EXPECT_EQ(text->fontSize, 14);
    EXPECT_TRUE(m_console.Contains("'Game.NotRegistered' is not registered"));
    EXPECT_TRUE(m_console.Contains("field 'text' is not a string"));
    EXPECT_TRUE(m_console.Contains("field 'fontSize' is not a 32-bit integer"));
}

TEST_F(TemplateAssetTest, TypesRegisteredLaterAreFound) {
    struct Marker : rt::Cloneable<Marker> {
        RT_TYPE_NAME("Test.Marker")
        int value = 0;
    };
    std::string error;
    // Parsing succeeds although Test.Marker is not registered yet, because the type name is only
    // looked up in the factory by Instantiate.
    const auto t =
        Parse(R"({"components": [{"type": "Test.Marker", "fields": {"value": 9}}]})", error);
    ASSERT_NE(t, nullptr);
    // The callback reads the JSON fields into the new component. Its key "value" must match the
    // one in the template.
    rt::ComponentFactory::Get().Register<Marker>(
        [](Marker& m, rt::ComponentFields& f) { f.Read("value", m.value); });
    const auto* marker = t->Instantiate()->GetComponent<Marker>();
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->value, 9);
}

TEST_F(TemplateAssetTest, MalformedTemplatesAreRefused) {
    // Each text is paired with a part of the expected reason. For a bad member that part is its
    // quoted name, so the message has to say which member is wrong. A layer is refused both when
    // too large, as 40, and when not whole, as 1.5.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"{", "not valid JSON"},
        {"[1, 2]", "not a JSON object"},
        {R"({"name": 5})", "\"name\""},
        {R"({"active": "yes"})", "\"active\""},
        {R"({"layer": 40})", "\"layer\""},
        {R"({"layer": 1.5})", "\"layer\""},
        {R"({"transform": {"position": [1, 2]}})", "\"position\""},
        {R"({"transform": {"rotation": [0, 0, "a", 1]}})", "\"rotation\""},
        {R"({"transform": []})", "\"transform\""},
        {R"({"components": {}})", "\"components\""},
        {R"({"components": [{"fields": {}}]})", "\"type\""},
        {R"({"components": [{"type": ""}]})", "\"type\""},
        {R"({"components": [{"type": "rt.UI.Text", "fields": []}]})", "\"fields\""},
        {R"({"components": [{"type": "rt.UI.Text", "enabled": 1}]})", "\"enabled\""},
        {R"({"children": {}})", "\"children\""},
        {R"({"children": [1]})", "not a JSON object"},
    };
    for (const auto& [text, reason] : cases) {
        SCOPED_TRACE(text);
        // Declared anew for each case, so a reason left by an earlier text cannot satisfy the
        // search.
        std::string error;
        EXPECT_EQ(Parse(text, error), nullptr);
        EXPECT_NE(error.find(reason), std::string::npos) << error;
    }
}

// Builds a chain of depth objects, each the only child of the one before; the innermost has an
// empty children list. Each level opens an object and an array, so a depth of 2 gives four nested
// brackets.
std::string Nested(int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) {
        text += R"({"name": "n", "children": [)";
    }
    for (int i = 0; i < depth; ++i) {
        text += "]}";
    }
    return text;
}

TEST_F(TemplateAssetTest, DepthIsBoundedBeforeAnyRecursion) {
    std::string error;
    // The limit itself is still accepted and one level more is refused, which pins the boundary
    // from both sides.
    EXPECT_NE(Parse(Nested(rt::kMaxTemplateDepth), error), nullptr) << error;
    EXPECT_EQ(Parse(Nested(rt::kMaxTemplateDepth + 1), error), nullptr);
    EXPECT_NE(error.find("nested deeper"), std::string::npos) << error;
    // Far beyond any stack: refused by the scan, never parsed.
    const std::string hostile(1'000'000, '[');
    // A million open brackets would exhaust the stack of a recursive parser, so the depth has to
    // be counted without recursion before parsing starts.
    EXPECT_EQ(Parse(hostile, error), nullptr);
    EXPECT_NE(error.find("nested deeper than"), std::string::npos);
    // Brackets inside texts do not count.
    const std::string quoted = R"({"name": ")" + std::string(500, '[') + R"("})";
    // The 500 brackets are part of one string value, so the real depth is 1. The scan must
    // therefore follow quotes and not just count characters.
    EXPECT_NE(Parse(quoted, error), nullptr) << error;
}

TEST_F(TemplateAssetTest, ContentJsonDepthLimitIsExactAndTellsDepthFromDamage) {
    // Equal runs of opening and closing brackets form valid JSON, arrays nested exactly to the
    // limit, so depth is the one thing that can make it fail.
    const std::string ok =
        std::string(rt::kMaxContentJsonDepth, '[') + std::string(rt::kMaxContentJsonDepth, ']');
    const rt::Result<nlohmann::json> atLimit = rt::ParseContentJson(ok);
    EXPECT_TRUE(atLimit.ok()) << atLimit.status().message();
    // One more pair of brackets goes a single level over the limit. The text is well formed, so it
    // counts as invalid and not as corrupt.
    const rt::Result<nlohmann::json> deep = rt::ParseContentJson("[" + ok + "]");
    EXPECT_TRUE(deep.status().IsInvalid()) << deep.status().message();
    // Shallow but cut off in the middle, so it must be reported as corrupt. Callers can tell the
    // two cases apart by the status.
    const rt::Result<nlohmann::json> broken = rt::ParseContentJson(std::string_view("{\"a\":"));
    EXPECT_TRUE(broken.status().IsCorrupt()) << broken.status().message();
}

}  // namespace
}  // namespace vesk::test
