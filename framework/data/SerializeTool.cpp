#include "framework/data/SerializeTool.h"

#include <array>
#include <map>
#include <mutex>
#include <unordered_map>

#include "base/JsonParse.h"
#include "base/NoDestructor.h"

namespace Engine::Framework {

namespace {

// The members of a tagged object, in the order they are written.
constexpr const char* kTypeMember = "type";
constexpr const char* kAssemblyMember = "assembly";
constexpr const char* kValueMember = "value";

struct TypeTag {
    std::string typeName;
    std::string assemblyName;
};

class TypeRegistry {
public:
    static TypeRegistry& Get() {
        static rt::NoDestructor<TypeRegistry> registry;
        return *registry;
    }

    void Add(std::type_index type, TypeTag tag) {
        std::lock_guard lock(m_mutex);
        const std::string qualified = tag.typeName + ", " + tag.assemblyName;
        m_byType.insert_or_assign(type, tag);
        m_byQualifiedName.insert_or_assign(qualified, type);
    }

    std::optional<TypeTag> TagOf(std::type_index type) const {
        std::lock_guard lock(m_mutex);
        const auto it = m_byType.find(type);
        return it == m_byType.end() ? std::nullopt : std::optional<TypeTag>(it->second);
    }

    std::optional<std::type_index> Resolve(const std::string& qualified) const {
        std::lock_guard lock(m_mutex);
        const auto it = m_byQualifiedName.find(qualified);
        return it == m_byQualifiedName.end() ? std::nullopt
                                             : std::optional<std::type_index>(it->second);
    }

private:
    mutable std::mutex m_mutex;
    std::unordered_map<std::type_index, TypeTag> m_byType;     // guarded by m_mutex
    std::map<std::string, std::type_index> m_byQualifiedName;  // guarded by m_mutex
};

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

}  // namespace

std::string JsonSerializer::PrettyJson(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        out.push_back(c);
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{' || c == ',' || c == ']') {
            out.push_back('\n');
        }
    }
    return out;
}

std::string BinarySerializer::VeskToEngineBinder::BindToType(std::string_view assemblyName,
                                                             std::string_view typeName) {
    std::string name(typeName);
    if (name.rfind("Vesk.", 0) == 0) {
        name = ReplaceAll(std::move(name), "Vesk.", "Engine.");
    }
    return name + ", " + std::string(assemblyName);
}

void BinarySerializer::RegisterType(std::type_index type, std::string typeName,
                                    std::string assemblyName) {
    TypeRegistry::Get().Add(type, {std::move(typeName), std::move(assemblyName)});
}

std::string BinarySerializer::FullNameOf(std::type_index type) {
    const auto tag = TypeRegistry::Get().TagOf(type);
    return tag ? tag->typeName : std::string(type.name());
}

std::vector<std::uint8_t> BinarySerializer::Encode(std::type_index type, nlohmann::json value) {
    const auto tag = TypeRegistry::Get().TagOf(type);
    if (!tag) {
        throw std::logic_error(std::string("type not registered for binary serialisation: ") +
                               type.name());
    }
    nlohmann::json object;
    object[kTypeMember] = tag->typeName;
    object[kAssemblyMember] = tag->assemblyName;
    object[kValueMember] = std::move(value);
    return nlohmann::json::to_cbor(object);
}

nlohmann::json BinarySerializer::Decode(std::type_index type, std::span<const std::uint8_t> bytes) {
    std::string error;
    nlohmann::json object = rt::ParseCbor(bytes, error).value_or(nlohmann::json());
    if (!object.is_object()) {
        throw std::runtime_error("not a serialised object");
    }
    const auto typeName = object.find(kTypeMember);
    const auto assemblyName = object.find(kAssemblyMember);
    const auto value = object.find(kValueMember);
    if (typeName == object.end() || !typeName->is_string() || assemblyName == object.end() ||
        !assemblyName->is_string() || value == object.end()) {
        throw std::runtime_error("the serialised object has no type tag");
    }
    const std::string qualified = VeskToEngineBinder::BindToType(assemblyName->get<std::string>(),
                                                                 typeName->get<std::string>());
    const auto resolved = TypeRegistry::Get().Resolve(qualified);
    if (!resolved) {
        throw std::runtime_error("unknown serialised type: " + qualified);
    }
    if (*resolved != type) {
        throw std::runtime_error("serialised type " + qualified + " is not " + FullNameOf(type));
    }
    return std::move(*value);
}

void BinarySerializer::WriteAll(std::ostream& s, const std::vector<std::uint8_t>& bytes) {
    s.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
    s.flush();
    if (!s) {
        throw std::runtime_error("cannot write the serialised object");
    }
}

std::vector<std::uint8_t> BinarySerializer::ReadAll(std::istream& s) {
    std::vector<std::uint8_t> bytes;
    std::array<char, 8192> chunk{};
    while (s.read(chunk.data(), chunk.size()) || s.gcount() > 0) {
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + s.gcount());
    }
    if (s.bad()) {
        throw std::runtime_error("cannot read the serialised object");
    }
    return bytes;
}

}  // namespace Engine::Framework
