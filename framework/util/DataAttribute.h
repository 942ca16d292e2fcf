// DataAttribute and its kinds: descriptions of the editable fields of game
// data records for property editors (display name, tool tip, sort position
// and, per kind, a format, a range, an enumeration or allowed strings), plus
// the two inspector annotations EditableAttribute and
// ReadOnlyInInspectorAttribute. They are plain immutable values; records
// attach them to their fields through DataAttributeTable, which tools read.
//
// Every DataAttribute constructor takes name, tip, any kind-specific
// arguments, then the sort index last (-1 when not given).
//
// Thread rule: immutable after construction; any thread may read.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Engine::Framework {

// Common base of everything a field can carry.
class FieldAttribute {
public:
    virtual ~FieldAttribute() = default;
    // The annotation's own name, e.g. "IntRangeAttribute".
    virtual std::string_view AttributeName() const = 0;
};

class DataAttribute : public FieldAttribute {
public:
    DataAttribute(std::string name, std::string tip, int index = -1)
        : m_Name(std::move(name)), m_Tip(std::move(tip)), m_SortIndex(index) {}
    std::string_view AttributeName() const override { return "DataAttribute"; }

    const std::string& Name() const { return m_Name; }
    const std::string& Tip() const { return m_Tip; }
    int SortIndex() const { return m_SortIndex; }

private:
    std::string m_Name;
    std::string m_Tip;
    int m_SortIndex;
};

#define VESK_DATA_ATTRIBUTE_NAME(Class)               \
    std::string_view AttributeName() const override { \
        return #Class;                                \
    }

class LableAttribute : public DataAttribute {
public:
    LableAttribute(std::string name, std::string tip, int index = -1)
        : DataAttribute(std::move(name), std::move(tip), index), m_Format("{0}") {}
    LableAttribute(std::string name, std::string tip, std::string format, int index = -1)
        : DataAttribute(std::move(name), std::move(tip), index), m_Format(std::move(format)) {}
    VESK_DATA_ATTRIBUTE_NAME(LableAttribute)
    const std::string& Format() const { return m_Format; }

private:
    std::string m_Format;
};

class StringAttribute : public DataAttribute {
public:
    using DataAttribute::DataAttribute;
    VESK_DATA_ATTRIBUTE_NAME(StringAttribute)
};

class IntAttribute : public DataAttribute {
public:
    using DataAttribute::DataAttribute;
    VESK_DATA_ATTRIBUTE_NAME(IntAttribute)
};

class IntRangeAttribute : public DataAttribute {
public:
    IntRangeAttribute(std::string name, std::string tip, int min, int max, int index = -1)
        : DataAttribute(std::move(name), std::move(tip), index), m_Min(min), m_Max(max) {}
    VESK_DATA_ATTRIBUTE_NAME(IntRangeAttribute)
    int Min() const { return m_Min; }
    int Max() const { return m_Max; }

private:
    int m_Min;
    int m_Max;
};

class FloatAttribute : public DataAttribute {
public:
    // No slider; the full float range.
    FloatAttribute(std::string name, std::string tip, int index = -1)
        : DataAttribute(std::move(name), std::move(tip), index),
          m_Min(std::numeric_limits<float>::lowest()),
          m_Max(std::numeric_limits<float>::max()),
          EnableSider(false) {}
    // A slider over [min, max].
    FloatAttribute(std::string name, std::string tip, float min, float max, int index = -1)
        : DataAttribute(std::move(name), std::move(tip), index),
          m_Min(min),
          m_Max(max),
          EnableSider(true) {}
    VESK_DATA_ATTRIBUTE_NAME(FloatAttribute)
    float Min() const { return m_Min; }
    float Max() const { return m_Max; }

private:
    float m_Min;
    float m_Max;

public:
    const bool EnableSider;
};

class BoolAttribute : public DataAttribute {
public:
    using DataAttribute::DataAttribute;
    VESK_DATA_ATTRIBUTE_NAME(BoolAttribute)
};

// An enumeration as a value: its registered full name and its members.
struct EnumTypeInfo {
    std::string fullName;
    std::vector<std::pair<std::string, std::int64_t>> members;
};

class EnumAttribute : public DataAttribute {
public:
    EnumAttribute(std::string name, std::string tip, EnumTypeInfo enumType, int index = -1)
        : DataAttribute(std::move(name), std::move(tip), index), m_EnumType(std::move(enumType)) {}
    VESK_DATA_ATTRIBUTE_NAME(EnumAttribute)
    const EnumTypeInfo& EnumType() const { return m_EnumType; }

private:
    EnumTypeInfo m_EnumType;
};

class Vector3Attribute : public DataAttribute {
public:
    using DataAttribute::DataAttribute;
    VESK_DATA_ATTRIBUTE_NAME(Vector3Attribute)
};

class StringEnumAttribute : public DataAttribute {
public:
    // Keeps its own copy of the strings.
    StringEnumAttribute(std::string name, std::string tip, std::span<const std::string> strings,
                        int index = -1)
        : DataAttribute(std::move(name), std::move(tip), index),
          m_Strings(strings.begin(), strings.end()) {}
    StringEnumAttribute(std::string name, std::string tip,
                        std::initializer_list<std::string> strings, int index = -1)
        : DataAttribute(std::move(name), std::move(tip), index), m_Strings(strings) {}
    VESK_DATA_ATTRIBUTE_NAME(StringEnumAttribute)
    const std::vector<std::string>& Strings() const { return m_Strings; }

private:
    std::vector<std::string> m_Strings;
};

class ClassAttribute : public DataAttribute {
public:
    using DataAttribute::DataAttribute;
    VESK_DATA_ATTRIBUTE_NAME(ClassAttribute)
};

class UserAttribute : public DataAttribute {
public:
    using DataAttribute::DataAttribute;
    VESK_DATA_ATTRIBUTE_NAME(UserAttribute)
};

// Steers the engine's field inspector: a description, visibility and an
// optional range (min always the smaller of the two values given).
class EditableAttribute : public FieldAttribute {
public:
    explicit EditableAttribute(std::string describe)
        : EditableAttribute(std::move(describe), true, false, 0, 0) {}
    EditableAttribute(std::string describe, float min, float max)
        : EditableAttribute(std::move(describe), true, true, min, max) {}
    EditableAttribute(std::string describe, bool visible, bool range, float min, float max)
        : describe(std::move(describe)),
          visible(visible),
          range(range),
          min(range && max < min ? max : min),
          max(range && max < min ? min : max) {}
    VESK_DATA_ATTRIBUTE_NAME(EditableAttribute)

    const std::string describe;
    const bool visible;
    const bool range;
    const float min;
    const float max;
};

// The field is shown in the inspector but cannot be edited.
class ReadOnlyInInspectorAttribute : public FieldAttribute {
public:
    VESK_DATA_ATTRIBUTE_NAME(ReadOnlyInInspectorAttribute)
};

#undef VESK_DATA_ATTRIBUTE_NAME

}  // namespace Engine::Framework
