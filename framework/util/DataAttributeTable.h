// DataAttributeTable: the explicit registration table that takes the place
// of reflection for data attributes. Each data record type registers, under
// its registered full name, the attributes of its fields; property editors
// and tools look them up by record name and field name.
//
//   DataAttributeTable::Instance().Register("Game.Data.Hero")
//       .Field("m_hp", IntRangeAttribute("HP", "hit points", 1, 999, 0))
//       .Field("m_name", StringAttribute("Name", "shown name", 1), ReadOnlyInInspectorAttribute());
//
// Ownership: the table owns the attributes; the references it hands out stay
// valid until the table is cleared or destroyed.
// Thread rule: register on the main thread at start-up; after that reads
// from any thread are safe as long as nothing registers.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "framework/util/DataAttribute.h"

namespace Engine::Framework {

class DataAttributeTable {
public:
    struct FieldEntry {
        std::string name;
        std::vector<std::shared_ptr<const FieldAttribute>> attributes;

        // The field's first attribute of kind A (derived kinds included), or none.
        template <typename A>
        const A* Find() const {
            for (const auto& attribute : attributes) {
                if (const auto* typed = dynamic_cast<const A*>(attribute.get())) {
                    return typed;
                }
            }
            return nullptr;
        }
    };

    class Record {
    public:
        explicit Record(std::string typeName) : m_typeName(std::move(typeName)) {}
        const std::string& TypeName() const { return m_typeName; }

        // Adds attributes to a field (created on first mention, in order).
        template <typename... Attributes>
        requires(std::is_base_of_v<FieldAttribute, std::decay_t<Attributes>>&&...) Record& Field(
            std::string_view fieldName, Attributes&&... attributes) {
            FieldEntry& entry = Entry(fieldName);
            (entry.attributes.push_back(std::make_shared<const std::decay_t<Attributes>>(
                 std::forward<Attributes>(attributes))),
             ...);
            return *this;
        }
        // Fields in the order they were first registered.
        const std::vector<FieldEntry>& Fields() const { return m_fields; }
        const FieldEntry* FindField(std::string_view fieldName) const;

    private:
        FieldEntry& Entry(std::string_view fieldName);

        std::string m_typeName;
        std::vector<FieldEntry> m_fields;
    };

    static DataAttributeTable& Instance();

    // The record's table, created on first use; later calls extend it.
    Record& Register(std::string_view recordTypeName);
    const Record* Find(std::string_view recordTypeName) const;
    void Clear() { m_records.clear(); }

private:
    std::map<std::string, Record, std::less<>> m_records;
};

}  // namespace Engine::Framework
