// StringBuilderEx: one shared, reused text buffer, so building short texts
// (file names, log lines) does not allocate a new builder each time.
//
// Typical use: Instance().Clean(), several Append calls, then Get(). All
// users share the one buffer, so sequences must not interleave.
//
// Thread rule: main thread only (no lock).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace rt {
template <typename T>
class NoDestructor;
}

namespace Engine::Framework {

class StringBuilderEx {
public:
    static StringBuilderEx& Instance();

    StringBuilderEx(const StringBuilderEx&) = delete;
    StringBuilderEx& operator=(const StringBuilderEx&) = delete;

    // Text forms: booleans as "True"/"False", numbers in their shortest
    // round-trip decimal form, characters as themselves.
    StringBuilderEx& Append(bool value);
    StringBuilderEx& Append(char value);
    StringBuilderEx& Append(std::span<const char> value);
    StringBuilderEx& Append(std::string_view value);
    StringBuilderEx& Append(const char* value);  // null appends nothing
    StringBuilderEx& Append(const std::string& value) { return Append(std::string_view(value)); }
    StringBuilderEx& Append(signed char value);
    StringBuilderEx& Append(unsigned char value);
    StringBuilderEx& Append(short value);
    StringBuilderEx& Append(unsigned short value);
    StringBuilderEx& Append(int value);
    StringBuilderEx& Append(unsigned int value);
    StringBuilderEx& Append(long value);
    StringBuilderEx& Append(unsigned long value);
    StringBuilderEx& Append(long long value);
    StringBuilderEx& Append(unsigned long long value);
    StringBuilderEx& Append(float value);
    StringBuilderEx& Append(double value);
    StringBuilderEx& Append(long double value);

    // The text built so far; the builder is empty afterwards.
    std::string Get();
    StringBuilderEx& Clean();

private:
    template <typename T>
    friend class rt::NoDestructor;
    StringBuilderEx() = default;
    template <typename T>
    StringBuilderEx& AppendNumber(T value);

    std::string m_iStringBuilder;
};

}  // namespace Engine::Framework
