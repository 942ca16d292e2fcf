// SerializeTool: the framework's two general serialisers.
//
// JsonSerializer reads and writes JSON files of records through
// nlohmann-json; member names are the records' own (each record type
// provides to_json/from_json with its exact field names).
//
// BinarySerializer writes one object with a type tag in a self-describing
// binary form (CBOR, RFC 8949; layout in docs/formats.md) and reads back only
// types registered with Register<T>. Stored names that start with "Vesk."
// resolve to the same name under "Engine." (VeskToEngineBinder), for objects
// written under the older namespace. An unknown or mismatched tag fails
// cleanly.
//
// Thread rule: the serialisers are stateless apart from the type registry,
// which is guarded by a lock; any thread. Register types at start-up.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <istream>
#include <optional>
#include <ostream>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "framework/data/FileUtils.h"
#include "framework/util/LogUtils.h"
#include "base/JsonParse.h"

namespace Engine::Framework {

class JsonSerializer {
public:
    // The record read from the file (paths with "://" through the engine's
    // web request). nullopt when nothing could be opened; on any other
    // error an exception report, then "Deserialize Fail:" + path, nullopt.
    template <typename T>
    std::optional<T> Deserialize(const std::string& filePath) const {
        try {
            std::unique_ptr<std::istream> in = FileUtils::PlatformLoadFile(filePath);
            if (!in) {
                return std::nullopt;
            }
            std::ostringstream text;
            text << in->rdbuf();
            FileUtils::SafeClose(in);
            std::string error;
            const std::optional<nlohmann::json> value = rt::ParseJson(text.view(), error);
            if (!value) {
                throw std::runtime_error(filePath + ": " + error);
            }
            return value->get<T>();
        } catch (const std::exception& e) {
            LogUtils::LogException(e);
            LogUtils::LogError("Deserialize Fail:" + filePath);
            return std::nullopt;
        }
    }

    // Writes the record (truncating the file). Any error is logged as
    // "Serialize Fail:" + path + "\n" + its text.
    template <typename T>
    void Serialize(const std::string& filePath, const T& o, bool prettyPrint) const {
        std::unique_ptr<std::ostream> out = FileUtils::SafeOpenWrite(filePath);
        try {
            if (!out) {
                throw std::runtime_error("the file cannot be opened");
            }
            Serialize(*out, o, prettyPrint);
            FileUtils::SafeClose(out);
        } catch (const std::exception& e) {
            LogUtils::LogError("Serialize Fail:" + filePath + "\n" + e.what());
        }
    }

    // The record's JSON text (indented when prettyPrint), passed through
    // PrettyJson, written to sw and flushed. Errors: an exception report.
    template <typename T>
    void Serialize(std::ostream& sw, const T& o, bool prettyPrint) const {
        try {
            const nlohmann::json value = o;
            sw << PrettyJson(value.dump(prettyPrint ? 4 : -1));
            sw.flush();
        } catch (const std::exception& e) {
            LogUtils::LogException(e);
        }
    }

    // A line feed after every "[", "{", "," and "]" outside string values;
    // the contents of strings are left alone, so the result stays valid JSON.
    static std::string PrettyJson(std::string_view text);
};

class BinarySerializer {
public:
    // The assembly name recorded when a type is registered without one.
    static constexpr std::string_view kDefaultAssembly = "Assembly-CSharp";

    // Maps stored type names to the types they are read as.
    class VeskToEngineBinder {
    public:
        // The qualified name "{name}, {assembly}" a stored name resolves to;
        // every "Vesk." becomes "Engine." when the name starts with "Vesk.".
        static std::string BindToType(std::string_view assemblyName, std::string_view typeName);
    };

    // Registers T under its full type name. T needs to_json/from_json and a
    // parameterless constructor. Registering a name again rebinds it.
    template <typename T>
    static void Register(std::string typeName,
                         std::string assemblyName = std::string(kDefaultAssembly)) {
        RegisterType(typeid(T), std::move(typeName), std::move(assemblyName));
    }
    // The registered full name of T, or the compiler's name when unregistered.
    template <typename T>
    static std::string FullNameOf() {
        return FullNameOf(typeid(T));
    }

    // The tagged binary form of o. Throws std::logic_error for an
    // unregistered T, nlohmann errors for values it cannot encode.
    template <typename T>
    static std::vector<std::uint8_t> ToBytes(const T& o) {
        return Encode(typeid(T), nlohmann::json(o));
    }
    // Reads one object; throws std::runtime_error when the bytes are not a
    // tagged object, its tag is unknown or not T, or the value does not fit.
    template <typename T>
    static T FromBytes(std::span<const std::uint8_t> bytes) {
        return Decode(typeid(T), bytes).template get<T>();
    }

    // Writes o to s. Throws as ToBytes, or std::runtime_error when s fails.
    template <typename T>
    void Serialize(std::ostream& s, const T& o) const {
        WriteAll(s, ToBytes(o));
    }
    // Writes o to the file (through SafeOpenWrite); errors propagate after
    // the file is closed.
    template <typename T>
    void Serialize(const std::string& filePath, const T& o) const {
        const std::vector<std::uint8_t> bytes = ToBytes(o);
        std::unique_ptr<std::ostream> out = FileUtils::SafeOpenWrite(filePath);
        if (!out) {
            throw std::runtime_error("cannot open " + filePath);
        }
        WriteAll(*out, bytes);
        FileUtils::SafeClose(out);
    }
    // One object read from the rest of s; on any error an exception report,
    // "Deserialize Fail:" + the full name of T, and T's default value.
    template <typename T>
    T Deserialize(std::istream& s) const {
        try {
            return FromBytes<T>(ReadAll(s));
        } catch (const std::exception& e) {
            LogUtils::LogException(e);
            LogUtils::LogError("Deserialize Fail:" + FullNameOf<T>());
            return T{};
        }
    }
    // Paths with "://" through the engine's web request; nothing opened:
    // T's default value.
    template <typename T>
    T Deserialize(const std::string& filePath) const {
        std::unique_ptr<std::istream> in = filePath.find("://") != std::string::npos
                                               ? FileUtils::WWWLoadFile(filePath)
                                               : FileUtils::SafeOpenRead(filePath);
        if (!in) {
            return T{};
        }
        return Deserialize<T>(*in);
    }

private:
    static void RegisterType(std::type_index type, std::string typeName, std::string assemblyName);
    static std::string FullNameOf(std::type_index type);
    static std::vector<std::uint8_t> Encode(std::type_index type, nlohmann::json value);
    static nlohmann::json Decode(std::type_index type, std::span<const std::uint8_t> bytes);
    static void WriteAll(std::ostream& s, const std::vector<std::uint8_t>& bytes);
    static std::vector<std::uint8_t> ReadAll(std::istream& s);
};

class SerializeTool {
public:
    static inline const JsonSerializer json{};
    static inline const BinarySerializer bin{};
};

}  // namespace Engine::Framework
