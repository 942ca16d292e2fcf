/*
 * Checks the attribute objects that describe data fields, and the table that stores them by type
 * and field name. The first two tests build attributes directly and read back their defaults,
 * ranges and copied strings. The last registers fields under a type name, then looks up the
 * record, the field and finally an attribute by its C++ type. A failed lookup gives null at each
 * of these levels.
 */
#include "framework/util/DataAttribute.h"

#include <gtest/gtest.h>

#include <limits>

#include "framework/util/DataAttributeTable.h"

namespace Engine::Framework {
namespace {

TEST(DataAttributeTest, ConstructorsFillDefaultsAndRanges) {
    // An integer as third argument sets the sort index and leaves the format at "{0}"; a string
    // there sets the format instead.
    const LableAttribute label("n", "t", 2);
    EXPECT_EQ(label.Format(), "{0}");
    EXPECT_EQ(label.SortIndex(), 2);
    EXPECT_EQ(LableAttribute("n", "t", "{0} m").Format(), "{0} m");
    EXPECT_EQ(StringAttribute("n", "t").SortIndex(), -1);

    const FloatAttribute plain("n", "t", 0);
    EXPECT_FALSE(plain.EnableSider);
    // The default range spans all finite floats. lowest() is the most negative one, whereas min()
    // would be the smallest positive normal value.
    EXPECT_EQ(plain.Min(), std::numeric_limits<float>::lowest());
    EXPECT_EQ(plain.Max(), 3.4028235e38f);
    const FloatAttribute slider("n", "t", 1, 5, 0);
    EXPECT_TRUE(slider.EnableSider);
    EXPECT_EQ(slider.Min(), 1.0f);
    EXPECT_EQ(slider.Max(), 5.0f);

    const IntRangeAttribute range("hp", "hit points", 1, 99, 4);
    EXPECT_EQ(range.Name(), "hp");
    EXPECT_EQ(range.Tip(), "hit points");
    EXPECT_EQ(range.Max(), 99);

    const EnumAttribute kind("kind", "t", EnumTypeInfo{"Game.E_Kind", {{"A", 0}, {"B", 1}}}, 3);
    EXPECT_EQ(kind.EnumType().fullName, "Game.E_Kind");
    EXPECT_EQ(kind.EnumType().members.size(), 2u);
}

TEST(DataAttributeTest, InspectorRangeIsOrderedAndStringsAreCopied) {
    // Limits passed in the wrong order are swapped, so 5, 1 is stored as min 1 and max 5.
    const EditableAttribute reversed("d", 5, 1);
    EXPECT_TRUE(reversed.visible);
    EXPECT_TRUE(reversed.range);
    EXPECT_EQ(reversed.min, 1.0f);
    EXPECT_EQ(reversed.max, 5.0f);
    const EditableAttribute plain("d");
    EXPECT_FALSE(plain.range);
    const EditableAttribute hidden("d", false, false, 9, 2);  // no range: kept as passed
    EXPECT_EQ(hidden.min, 9.0f);

    std::vector<std::string> strings{"red", "green"};
    // The span only refers to the vector, and the push_back below may move its storage, so the
    // attribute needs its own copies of the strings.
    const StringEnumAttribute colours("c", "t", std::span<const std::string>(strings), 1);
    strings[0] = "blue";
    strings.push_back("x");
    EXPECT_EQ(colours.Strings(), (std::vector<std::string>{"red", "green"}));
}

TEST(DataAttributeTest, RegistrationTableReplacesReflection) {
    auto& table = DataAttributeTable::Instance();
    table.Register("Game.Data.Hero")
        .Field("m_hp", IntRangeAttribute("HP", "hit points", 1, 999, 0))
        .Field("m_name", StringAttribute("Name", "shown name", 1), ReadOnlyInInspectorAttribute());
    // Registering the same name again extends the existing record. The new attribute joins the one
    // already on m_hp, so the record still has two fields.
    table.Register("Game.Data.Hero").Field("m_hp", EditableAttribute("health", 0, 10));

    const DataAttributeTable::Record* hero = table.Find("Game.Data.Hero");
    ASSERT_NE(hero, nullptr);
    ASSERT_EQ(hero->Fields().size(), 2u);
    EXPECT_EQ(hero->Fields()[0].name, "m_hp");
    const DataAttributeTable::FieldEntry* hp = hero->FindField("m_hp");
    ASSERT_NE(hp, nullptr);
    EXPECT_EQ(hp->Find<IntRangeAttribute>()->Max(), 999);
    // Find also matches by base class, so asking for DataAttribute yields the IntRangeAttribute.
    EXPECT_EQ(hp->Find<DataAttribute>()->Name(), "HP");
    EXPECT_EQ(hp->Find<EditableAttribute>()->describe, "health");
    EXPECT_EQ(hp->Find<FloatAttribute>(), nullptr);
    EXPECT_NE(hero->FindField("m_name")->Find<ReadOnlyInInspectorAttribute>(), nullptr);
    // Attributes keep the order in which they were passed, so index 1 is the second argument after
    // the field name.
    EXPECT_EQ(hero->FindField("m_name")->attributes[1]->AttributeName(),
              "ReadOnlyInInspectorAttribute");
    EXPECT_EQ(hero->FindField("m_mp"), nullptr);
    EXPECT_EQ(table.Find("Game.Data.Monster"), nullptr);
}

}  // namespace
}  // namespace Engine::Framework
