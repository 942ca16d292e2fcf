/*
 * Converts text to a server body and back: Encode compresses with zlib and then applies Base64,
 * and Decode undoes the two in reverse order. Decode limits both the body and the inflated text,
 * and reports a failure as an error message in its result instead of throwing one of its own.
 * DecodeJson adds a syntax check on top. Decompress shares the bounded Inflate helper but leaves
 * the limit to its caller.
 */
#include "framework/report/ServerEnvelopeCodec.h"

#include <zlib.h>

#include <algorithm>
#include <array>

#include "framework/util/Base64.h"
#include "base/JsonParse.h"

namespace Engine::Framework {
namespace {

// The output grows by at most this much per step, so a small text never reserves the full limit.
constexpr std::size_t kInflateChunk = 16 * 1024;

// TooLong and Damaged are separate so that Decode can word its error; Decompress treats both as
// failure.
enum class InflateEnd { Complete, TooLong, Damaged };

// Inflates one zlib stream into `out`, growing it as the text arrives and
// stopping as soon as it would pass `limit` bytes.
InflateEnd Inflate(std::string_view bytes, std::size_t limit, std::string& out) {
    // Zeroed allocator fields make zlib use its default allocation functions.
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
        // With a limit of 20000 the first step offers 16384 bytes and the second 3617. A text of
        // 20000 bytes leaves one of them unused; a longer one fills it and is reported as TooLong.
        out.resize(used + chunk);
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + used);
        stream.avail_out = static_cast<uInt>(chunk);
        result = inflate(&stream, Z_NO_FLUSH);
        // avail_out holds the space zlib left unused, so this trims the string to the bytes really
        // written.
        out.resize(used + (chunk - stream.avail_out));
        if (result == Z_BUF_ERROR && stream.avail_in == 0) {
            break;  // the input ended before the stream did
        }
    }
    inflateEnd(&stream);
    // The size is tested again because the stream can end in the very step that fills the extra
    // byte, before the loop test sees it.
    if (tooLong || out.size() > limit) {
        return InflateEnd::TooLong;
    }
    // Bytes left over after the end of the stream count as damage, as does a stream that stops
    // early.
    return result == Z_STREAM_END && stream.avail_in == 0 ? InflateEnd::Complete
                                                          : InflateEnd::Damaged;
}

}  // namespace

std::string ServerEnvelopeCodec::ToBase64(std::string_view bytes) {
    return Base64::Encode(bytes);
}

std::optional<std::string> ServerEnvelopeCodec::FromBase64(std::string_view text) {
    const std::optional<std::vector<std::uint8_t>> bytes =
        Base64::TryDecode(text, Base64::Mode::Strict);
    if (!bytes) {
        return std::nullopt;
    }
    return std::string(bytes->begin(), bytes->end());
}

std::string ServerEnvelopeCodec::Compress(std::string_view bytes) {
    // compressBound gives the worst-case size, so the buffer cannot be too small. compress2 then
    // replaces size with the real length. Even empty input yields a few bytes of zlib framing, so
    // an empty result means failure.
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
    // Text inflated before a failure is dropped, so a caller never gets a partial result.
    if (Inflate(bytes, limit, out) != InflateEnd::Complete) {
        return std::nullopt;
    }
    return out;
}

std::string ServerEnvelopeCodec::Encode(std::string_view text) {
    return ToBase64(Compress(text));
}

ServerEnvelopeCodec::Decoded ServerEnvelopeCodec::Decode(std::string_view body) {
    // Checked before decoding, so an oversized body costs no decoding work or memory.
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
    // A failed decode skips the JSON check and keeps its own error message.
    if (decoded.ok() && !rt::CheckJson(decoded.text, error)) {
        return {{}, "the body is not JSON: " + error};
    }
    return decoded;
}

}  // namespace Engine::Framework
