#include "framework/data/PackBinary.h"

namespace Engine::Framework {

void PackReader::Need(std::size_t n) const {
    if (n > Remaining()) {
        throw PackFormatError("truncated: " + std::to_string(n) + " bytes wanted at offset " +
                              std::to_string(m_pos) + ", " + std::to_string(Remaining()) + " left");
    }
}

std::int32_t PackReader::ReadInt32() {
    Need(4);
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) {
        v = (v << 8) | m_bytes[m_pos + static_cast<std::size_t>(i)];
    }
    m_pos += 4;
    return static_cast<std::int32_t>(v);
}

std::size_t PackReader::ReadCount(std::size_t minItemBytes) {
    const std::size_t at = m_pos;
    const std::int32_t count = ReadInt32();
    if (count < 0 ||
        (minItemBytes > 0 && static_cast<std::size_t>(count) > Remaining() / minItemBytes)) {
        throw PackFormatError("count " + std::to_string(count) + " at offset " +
                              std::to_string(at) + " does not fit in the " +
                              std::to_string(Remaining()) + " bytes left");
    }
    return static_cast<std::size_t>(count);
}

std::string PackReader::ReadBytes(std::size_t length) {
    Need(length);
    std::string s(reinterpret_cast<const char*>(m_bytes.data() + m_pos), length);
    m_pos += length;
    return s;
}

std::string PackReader::ReadLeb128String() {
    std::uint64_t length = 0;
    for (int shift = 0;; shift += 7) {
        if (shift > 28) {
            throw PackFormatError("string length too long at offset " + std::to_string(m_pos));
        }
        Need(1);
        const std::uint8_t b = m_bytes[m_pos++];
        length |= static_cast<std::uint64_t>(b & 0x7F) << shift;
        if ((b & 0x80) == 0) {
            break;
        }
    }
    return ReadBytes(static_cast<std::size_t>(length));
}

void PackWriter::WriteInt32(std::int32_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) {
        m_bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
}

void PackWriter::WriteBytes(std::string_view bytes) {
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
}

void PackWriter::WriteLeb128String(std::string_view bytes) {
    std::uint64_t length = bytes.size();
    do {
        std::uint8_t b = length & 0x7F;
        length >>= 7;
        if (length != 0) {
            b |= 0x80;
        }
        m_bytes.push_back(b);
    } while (length != 0);
    WriteBytes(bytes);
}

}  // namespace Engine::Framework
