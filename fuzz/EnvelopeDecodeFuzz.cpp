// Feeds arbitrary bytes to the envelope decoder as a body, and also as the
// compressed bytes inside a well-formed Base64 body, so the inflater sees
// deflate streams of every shape. Decoding must fail with a reason or give
// text within the decoder's bound (JSON within the depth limit, for
// DecodeJson), never crash or inflate without bound.
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/report/ServerEnvelopeCodec.h"
#include "base/JsonParse.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using Engine::Framework::ServerEnvelopeCodec;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const std::string& body : {std::string(bytes), ServerEnvelopeCodec::ToBase64(bytes)}) {
        const auto decoded = ServerEnvelopeCodec::Decode(body);
        if ((!decoded.ok() && !decoded.text.empty()) ||
            decoded.text.size() > ServerEnvelopeCodec::kMaxTextBytes) {
            __builtin_trap();
        }
        const auto json = ServerEnvelopeCodec::DecodeJson(body);
        std::string error;
        if (json.ok() && (!decoded.ok() || !rt::ParseJson(json.text, error))) {
            __builtin_trap();
        }
    }
    return 0;
}
