#include "framework/report/ServerEnvelopeCodec.h"

#include <zlib.h>

#include <algorithm>
#include <array>

#include "runtime/JsonParse.h"

namespace Engine::Framework {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::size_t kInflateChunk = 16 * 1024;

constexpr std::array<std::int8_t, 256> MakeReverse() {
    std::array<std::int8_t, 256> table{};
    for (auto& entry : table) {
        entry = -1;
    }
    for (int i = 0; i < 64; ++i) {
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
    }
    return table;
}
constexpr std::array<std::int8_t, 256> kReverse = MakeReverse();

std::string_view TrimTrailingSpace(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' ||
                             text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

enum class InflateEnd { Complete, TooLong, Damaged };

// Inflates one zlib stream into `out`, growing it as the text arrives and
// stopping as soon as it would pass `limit` bytes.
InflateEnd Inflate(std::string_view bytes, std::size_t limit, std::string& out) {
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) {
        return InflateEnd::Damaged;
    }
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    int result = Z_OK;
    bool tooLong = false;
    while (result == Z_OK) {
        const std::size_t used = out.size();
        if (used > limit) {
            tooLong = true;
            break;
        }
        // One byte past the limit tells a text of exactly `limit` bytes from a longer one.
        const std::size_t chunk = std::min(kInflateChunk, limit + 1 - used);
        out.resize(used + chunk);
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + used);
        stream.avail_out = static_cast<uInt>(chunk);
        result = inflate(&stream, Z_NO_FLUSH);
        out.resize(used + (chunk - stream.avail_out));
        if (result == Z_BUF_ERROR && stream.avail_in == 0) {
            break;  // the input ended before the stream did
        }
    }
    inflateEnd(&stream);
    if (tooLong || out.size() > limit) {
        return InflateEnd::TooLong;
    }
    return result == Z_STREAM_END && stream.avail_in == 0 ? InflateEnd::Complete
                                                          : InflateEnd::Damaged;
}

}  // namespace

std::string ServerEnvelopeCodec::ToBase64(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t n = (static_cast<std::uint8_t>(bytes[i]) << 16) |
                                (static_cast<std::uint8_t>(bytes[i + 1]) << 8) |
                                static_cast<std::uint8_t>(bytes[i + 2]);
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
        out += kAlphabet[n & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        std::uint32_t n = static_cast<std::uint8_t>(bytes[i]) << 16;
        if (rest == 2) {
            n |= static_cast<std::uint8_t>(bytes[i + 1]) << 8;
        }
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += rest == 2 ? kAlphabet[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::optional<std::string> ServerEnvelopeCodec::FromBase64(std::string_view text) {
    if (text.size() % 4 != 0) {
        return std::nullopt;
    }
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        const int padding =
            last ? (text[i + 3] == '=') + (text[i + 2] == '=' && text[i + 3] == '=') : 0;
        std::uint32_t n = 0;
        for (int k = 0; k < 4 - padding; ++k) {
            const std::int8_t value = kReverse[static_cast<unsigned char>(text[i + k])];
            if (value < 0) {
                return std::nullopt;  // a foreign character, or "=" before the end
            }
            n |= static_cast<std::uint32_t>(value) << (18 - 6 * k);
        }
        // Bits below the last whole byte must be zero in canonical Base64.
        if ((padding == 1 && (n & 0xFF) != 0) || (padding == 2 && (n & 0xFFFF) != 0)) {
            return std::nullopt;
        }
        out += static_cast<char>((n >> 16) & 0xFF);
        if (padding < 2) {
            out += static_cast<char>((n >> 8) & 0xFF);
        }
        if (padding < 1) {
            out += static_cast<char>(n & 0xFF);
        }
    }
    return out;
}

std::string ServerEnvelopeCodec::Compress(std::string_view bytes) {
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::string out(size, '\0');
    const int result = compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                                 reinterpret_cast<const Bytef*>(bytes.data()),
                                 static_cast<uLong>(bytes.size()), Z_DEFAULT_COMPRESSION);
    if (result != Z_OK) {
        return {};  // only on memory exhaustion
    }
    out.resize(size);
    return out;
}

std::optional<std::string> ServerEnvelopeCodec::Decompress(std::string_view bytes,
                                                           std::size_t limit) {
    std::string out;
    if (Inflate(bytes, limit, out) != InflateEnd::Complete) {
        return std::nullopt;
    }
    return out;
}

std::string ServerEnvelopeCodec::Encode(std::string_view text) {
    return ToBase64(Compress(text));
}

ServerEnvelopeCodec::Decoded ServerEnvelopeCodec::Decode(std::string_view body) {
    body = TrimTrailingSpace(body);
    if (body.size() > kMaxBodyBytes) {
        return {{}, "the body is longer than " + std::to_string(kMaxBodyBytes) + " bytes"};
    }
    const std::optional<std::string> compressed = FromBase64(body);
    if (!compressed) {
        return {{}, "the body is not valid Base64"};
    }
    std::string text;
    switch (Inflate(*compressed, kMaxTextBytes, text)) {
        case InflateEnd::Complete:
            return {std::move(text), {}};
        case InflateEnd::TooLong:
            return {{},
                    "the body inflates to more than " + std::to_string(kMaxTextBytes) + " bytes"};
        case InflateEnd::Damaged:
            break;
    }
    return {{}, "the body is not valid zlib data"};
}

ServerEnvelopeCodec::Decoded ServerEnvelopeCodec::DecodeJson(std::string_view body) {
    Decoded decoded = Decode(body);
    std::string error;
    if (decoded.ok() && !rt::CheckJson(decoded.text, error)) {
        return {{}, "the body is not JSON: " + error};
    }
    return decoded;
}

}  // namespace Engine::Framework
