#include "framework/util/DataAttributeTable.h"

#include "base/NoDestructor.h"

namespace Engine::Framework {

DataAttributeTable& DataAttributeTable::Instance() {
    static rt::NoDestructor<DataAttributeTable> instance;
    return *instance;
}

DataAttributeTable::Record& DataAttributeTable::Register(std::string_view recordTypeName) {
    auto it = m_records.find(recordTypeName);
    if (it == m_records.end()) {
        it = m_records.emplace(std::string(recordTypeName), Record(std::string(recordTypeName)))
                 .first;
    }
    return it->second;
}

const DataAttributeTable::Record* DataAttributeTable::Find(std::string_view recordTypeName) const {
    const auto it = m_records.find(recordTypeName);
    return it != m_records.end() ? &it->second : nullptr;
}

const DataAttributeTable::FieldEntry* DataAttributeTable::Record::FindField(
    std::string_view fieldName) const {
    for (const FieldEntry& entry : m_fields) {
        if (entry.name == fieldName) {
            return &entry;
        }
    }
    return nullptr;
}

DataAttributeTable::FieldEntry& DataAttributeTable::Record::Entry(std::string_view fieldName) {
    for (FieldEntry& entry : m_fields) {
        if (entry.name == fieldName) {
            return entry;
        }
    }
    m_fields.push_back(FieldEntry{std::string(fieldName), {}});
    return m_fields.back();
}

}  // namespace Engine::Framework
