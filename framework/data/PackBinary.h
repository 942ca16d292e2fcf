// PackBinary: the little-endian reader and writer shared by the package
// index files and the resource mapping files.
//
// PackReader reads from borrowed bytes and never past their end: every read
// throws PackFormatError when the bytes run out, and a count or length is
// accepted only when the bytes left could hold that many items of at least
// `minItemBytes` each, so a damaged file cannot ask for a huge allocation.
// PackWriter appends to a byte vector it owns.
//
// Value types; one thread at a time each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Engine::Framework {

class PackFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class PackReader {
public:
    explicit PackReader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    std::int32_t ReadInt32();
    // An int32 count, refused when negative or when `minItemBytes` bytes per
    // item would not fit in what is left.
    std::size_t ReadCount(std::size_t minItemBytes);
    // `length` raw bytes as a string.
    std::string ReadBytes(std::size_t length);
    // Unsigned LEB128 byte count, then that many bytes.
    std::string ReadLeb128String();
    std::size_t Remaining() const { return m_bytes.size() - m_pos; }

private:
    void Need(std::size_t n) const;

    std::span<const std::uint8_t> m_bytes;
    std::size_t m_pos = 0;
};

class PackWriter {
public:
    void WriteInt32(std::int32_t value);
    void WriteBytes(std::string_view bytes);
    void WriteLeb128String(std::string_view bytes);
    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
};

}  // namespace Engine::Framework
