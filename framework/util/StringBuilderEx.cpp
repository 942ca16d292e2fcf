/*
 * Collects text in one string that keeps its storage between uses. The Append overloads add to its
 * end and return the builder for chaining, with the numeric ones passing through AppendNumber. Get
 * hands out the text and empties the buffer, and Clean drops whatever an earlier sequence left
 * behind.
 */
#include "framework/util/StringBuilderEx.h"

#include <fmt/format.h>

#include <iterator>

#include "base/NoDestructor.h"

namespace Engine::Framework {

// The object is constructed on the first call, and every later call returns the same one.
StringBuilderEx& StringBuilderEx::Instance() {
    static rt::NoDestructor<StringBuilderEx> m_iInstance;
    return *m_iInstance;
}

template <typename T>
StringBuilderEx& StringBuilderEx::AppendNumber(T value) {
    // Writes straight onto the end of the buffer, with no temporary string; 0.1f is added as
    // "0.1".
    fmt::format_to(std::back_inserter(m_iStringBuilder), "{}", value);
    return *this;
}

StringBuilderEx& StringBuilderEx::Append(bool value) {
    return Append(std::string_view(value ? "True" : "False"));
}
StringBuilderEx& StringBuilderEx::Append(char value) {
    m_iStringBuilder.push_back(value);
    return *this;
}
StringBuilderEx& StringBuilderEx::Append(std::span<const char> value) {
    m_iStringBuilder.append(value.data(), value.size());
    return *this;
}
StringBuilderEx& StringBuilderEx::Append(std::string_view value) {
    m_iStringBuilder.append(value);
    return *this;
}
StringBuilderEx& StringBuilderEx::Append(const char* value) {
    // Null is tested first because a string_view must not be built from a null pointer.
    return value == nullptr ? *this : Append(std::string_view(value));
}
StringBuilderEx& StringBuilderEx::Append(signed char value) {
    // Widened so that the value is written as a number: 65 gives "65", whereas the char overload
    // would add "A".
    return AppendNumber(static_cast<int>(value));
}
StringBuilderEx& StringBuilderEx::Append(unsigned char value) {
    return AppendNumber(static_cast<unsigned>(value));
}
StringBuilderEx& StringBuilderEx::Append(short value) {
    return AppendNumber(value);
}
StringBuilderEx& StringBuilderEx::Append(unsigned short value) {
    return AppendNumber(value);
}
StringBuilderEx& StringBuilderEx::Append(int value) {
    return AppendNumber(value);
}
StringBuilderEx& StringBuilderEx::Append(unsigned int value) {
    return AppendNumber(value);
}
StringBuilderEx& StringBuilderEx::Append(long value) {
    return AppendNumber(value);
}
StringBuilderEx& StringBuilderEx::Append(unsigned long value) {
    return AppendNumber(value);
}
StringBuilderEx& StringBuilderEx::Append(long long value) {
    return AppendNumber(value);
}
StringBuilderEx& StringBuilderEx::Append(unsigned long long value) {
    return AppendNumber(value);
}
StringBuilderEx& StringBuilderEx::Append(float value) {
    return AppendNumber(value);
}
StringBuilderEx& StringBuilderEx::Append(double value) {
    return AppendNumber(value);
}
StringBuilderEx& StringBuilderEx::Append(long double value) {
    return AppendNumber(value);
}

std::string StringBuilderEx::Get() {
    // A copy, not a move: moving would give the buffer's storage to the caller. A second Get
    // straight after returns an empty string.
    std::string text = m_iStringBuilder;
    m_iStringBuilder.clear();  // keeps the capacity for the next text
    return text;
}

StringBuilderEx& StringBuilderEx::Clean() {
    m_iStringBuilder.clear();
    return *this;
}

}  // namespace Engine::Framework
