// ServerEnvelopeCodec: the wire encoding of the game and version server
// envelopes, both directions: UTF-8 JSON text, compressed in the zlib format
// (RFC 1950) at the default level, then Base64 (standard alphabet, "="
// padding, no line breaks).
//
// Decoding is strict: anything but canonical padded Base64, a complete zlib
// stream with nothing after it, or (DecodeJson) a JSON text fails with a
// reason instead of raising. Both sides are bounded: a body longer than
// kMaxBodyBytes is refused before it is decoded, and inflating stops with a
// failure as soon as the text would pass kMaxTextBytes, so a compression
// bomb costs at most that much memory.
//
// Thread rule: stateless; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine::Framework {

class ServerEnvelopeCodec {
public:
    // The longest decoded text (and so the longest envelope) accepted.
    static constexpr std::size_t kMaxTextBytes = 16 * 1024 * 1024;
    // The longest body accepted: the Base64 of kMaxTextBytes stored uncompressed.
    static constexpr std::size_t kMaxBodyBytes = (kMaxTextBytes + 1024) / 3 * 4 + 4;

    struct Decoded {
        std::string text;    // the decoded text, when ok
        std::string reason;  // why decoding failed, when not
        bool ok() const { return reason.empty(); }
    };

    // The Base64 text of the zlib-compressed bytes of `text`.
    static std::string Encode(std::string_view text);
    // The text inside a Base64 body. The body may end in whitespace (a line break).
    static Decoded Decode(std::string_view body);
    // Decode, then also require the text to be JSON.
    static Decoded DecodeJson(std::string_view body);

    static std::string ToBase64(std::string_view bytes);
    static std::optional<std::string> FromBase64(std::string_view text);
    static std::string Compress(std::string_view bytes);
    // nullopt unless `bytes` is exactly one complete zlib stream of at most
    // `limit` decompressed bytes.
    static std::optional<std::string> Decompress(std::string_view bytes,
                                                 std::size_t limit = kMaxTextBytes);
};

}  // namespace Engine::Framework
