#include "framework/report/ServerEnvelopeCodec.h"

#include <zlib.h>
#include <nlohmann/json.hpp>

#include <array>

#include "framework/util/Base64.h"

namespace Engine::Framework {
namespace {

constexpr std::size_t kInflateChunk = 16 * 1024;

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

std::optional<std::string> ServerEnvelopeCodec::Decompress(std::string_view bytes) {
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) {
        return std::nullopt;
    }
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    std::string out;
    int result = Z_OK;
    while (result == Z_OK) {
        const std::size_t used = out.size();
        out.resize(used + kInflateChunk);
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + used);
        stream.avail_out = static_cast<uInt>(kInflateChunk);
        result = inflate(&stream, Z_NO_FLUSH);
        out.resize(used + (kInflateChunk - stream.avail_out));
        if (result == Z_BUF_ERROR && stream.avail_in == 0) {
            break;  // the input ended before the stream did
        }
    }
    const bool complete = result == Z_STREAM_END && stream.avail_in == 0;
    inflateEnd(&stream);
    if (!complete) {
        return std::nullopt;
    }
    return out;
}

std::string ServerEnvelopeCodec::Encode(std::string_view text) {
    return ToBase64(Compress(text));
}

ServerEnvelopeCodec::Decoded ServerEnvelopeCodec::Decode(std::string_view body) {
    const std::optional<std::string> compressed = FromBase64(body);
    if (!compressed) {
        return {{}, "the body is not valid Base64"};
    }
    std::optional<std::string> text = Decompress(*compressed);
    if (!text) {
        return {{}, "the body is not valid zlib data"};
    }
    return {std::move(*text), {}};
}

ServerEnvelopeCodec::Decoded ServerEnvelopeCodec::DecodeJson(std::string_view body) {
    Decoded decoded = Decode(body);
    if (decoded.ok() && !nlohmann::json::accept(decoded.text)) {
        return {{}, "the body is not JSON"};
    }
    return decoded;
}

}  // namespace Engine::Framework
