// ComponentFactory: makes components from their registered type name
// (RT_TYPE_NAME) and a JSON object of fields, for templates and scenes.
// Every component type of the runtime that can stand on its own (UI widgets,
// renderers, colliders, animation players, particle systems) is registered
// at first use; the framework registers its own types the same way.
//
// A builder returns the new component with its fields applied, before it is
// attached (so Awake sees the fields). A field of the wrong JSON type is left
// at its default and reported through `warning`; unknown fields are ignored.
//
// Thread rule: main thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "runtime/Color.h"
#include "runtime/Component.h"
#include "runtime/Vector2.h"
#include "runtime/Vector3.h"

namespace rt {

// Reads typed fields out of a component's "fields" object for a builder.
// Each Read leaves `out` unchanged when the field is absent, and also when it
// has the wrong JSON type, which it reports in the warning text.
class ComponentFields {
public:
    ComponentFields(const nlohmann::json& fields, std::string& warning)
        : m_fields(fields), m_warning(warning) {}

    void Read(std::string_view key, bool& out);
    void Read(std::string_view key, int& out);
    void Read(std::string_view key, float& out);
    void Read(std::string_view key, std::string& out);
    void Read(std::string_view key, Vector2& out);  // [x, y]
    void Read(std::string_view key, Vector3& out);  // [x, y, z]
    void Read(std::string_view key, Color& out);    // [r, g, b] or [r, g, b, a]
    bool Has(std::string_view key) const;

private:
    const nlohmann::json* Find(std::string_view key) const;
    void Wrong(std::string_view key, const char* expected);

    const nlohmann::json& m_fields;
    std::string& m_warning;
};

class ComponentFactory {
public:
    using Builder = std::function<std::unique_ptr<Component>(const nlohmann::json& fields,
                                                             std::string& warning)>;

    // The process-wide factory, with the runtime's own types registered.
    static ComponentFactory& Get();

    // Adds or replaces the builder for `typeName`.
    void Register(std::string typeName, Builder builder);
    // Registers T under its RT_TYPE_NAME: a default T, then apply(T&, fields).
    template <typename T, typename Apply>
    void Register(Apply apply) {
        Register(std::string(T::StaticTypeName()),
                 [apply](const nlohmann::json& fields, std::string& warning) {
                     auto component = std::make_unique<T>();
                     ComponentFields reader(fields, warning);
                     apply(*component, reader);
                     return std::unique_ptr<Component>(std::move(component));
                 });
    }
    bool Has(std::string_view typeName) const;
    std::vector<std::string> TypeNames() const;

    // A new component, or none (with a console warning) for an unknown type.
    // Field problems are reported on the console as warnings.
    std::unique_ptr<Component> Create(std::string_view typeName,
                                      const nlohmann::json& fields) const;

private:
    ComponentFactory();
    template <typename T>
    friend class NoDestructor;
    void RegisterRuntimeTypes();
    std::map<std::string, Builder, std::less<>> m_builders;
};

}  // namespace rt
