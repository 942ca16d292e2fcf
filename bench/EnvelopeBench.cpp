// Envelopes per second through the game server client's codec, against a
// baseline of plain zlib (compress2/uncompress) and OpenSSL Base64 on the
// same JSON text. Encode: fill an envelope, serialise it, compress, Base64.
// Decode: Base64, inflate, check and parse the reply into a CommonResponse.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "framework/report/SRequestData.h"
#include "framework/report/ServerEnvelopeCodec.h"
#include "runtime/Engine.h"

namespace {

using Engine::Framework::ServerEnvelopeCodec;
using Engine::Framework::Net::CommonResponse;
using Engine::Framework::Net::SRequestBuffReportData;
using Engine::Framework::Net::SRequestDataWarp;

// A typical event batch: a few dozen events.
std::string EventBatch() {
    std::string batch = "[";
    for (int i = 0; i < 40; ++i) {
        // The index is 0 for the first event only, so commas fall between events and the array
        // stays valid JSON.
        batch += (i ? "," : "");
        batch += R"({"event":"level_end","level":)" + std::to_string(i) +
                 R"(,"score":12345,"time":1700000000123,"session":"a1b2c3d4"})";
    }
    return batch + "]";
}

const std::string& Payload() {
    // Built once on the first call; later calls inside timed loops don't pay for building the
    // batch.
    static const std::string payload = EventBatch();
    return payload;
}

// Uses the same field values as BM_EncodeEnvelope, so the baseline works on matching text. Change
// the two together, or the encode ratio compares different inputs.
std::string EnvelopeJson() {
    auto envelope = SRequestDataWarp<SRequestBuffReportData>::GetPooled();
    envelope->Uid = 123456789;
    envelope->Token = "0123456789abcdef0123456789abcdef";
    envelope->TTime = 1700000000;
    envelope->BBuff = Payload();
    return envelope->ToJson().dump();
}

std::string BaselineEncode(const std::string& text) {
    // compressBound gives the worst-case output length. compress2 then overwrites size with the
    // length really used, and the lines below rely on that.
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    std::vector<unsigned char> compressed(size);
    compress2(compressed.data(), &size, reinterpret_cast<const Bytef*>(text.data()), text.size(),
              Z_DEFAULT_COMPRESSION);
    // Base64 writes 4 characters for each started group of 3 bytes, and EVP_EncodeBlock adds a
    // terminating NUL. For 100 bytes that is 4 * 34 + 1 = 137; the returned n is 136, so the
    // resize drops the NUL.
    std::string out(4 * ((size + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), compressed.data(),
                                  static_cast<int>(size));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

// plainSize must be at least the length of the original text: uncompress needs the room up front,
// and the body doesn't carry that length. The caller passes the size of the JSON it encoded.
std::string BaselineDecode(const std::string& body, std::size_t plainSize) {
    std::vector<unsigned char> compressed(body.size());
    int n = EVP_DecodeBlock(compressed.data(), reinterpret_cast<const unsigned char*>(body.data()),
                            static_cast<int>(body.size()));
    // For an 8-character body ending in "==", the last other character is at index 5, so 8 - 5 - 1
    // = 2 is taken from the 6 bytes reported, leaving 4.
    n -= static_cast<int>(body.size() - body.find_last_not_of('=') -
                          1);  // EVP counts the padding bytes
    std::string out(plainSize, '\0');
    uLongf size = plainSize;
    uncompress(reinterpret_cast<Bytef*>(out.data()), &size, compressed.data(),
               static_cast<uLong>(n));
    out.resize(size);
    return out;
}

void BM_EncodeBaseline(benchmark::State& state) {
    // The JSON is made before the loop, so only compression and Base64 are timed.
    // BM_EncodeEnvelope also times filling and serialising, and its ratio includes that extra
    // work.
    const std::string json = EnvelopeJson();
    for (auto _ : state) {
        benchmark::DoNotOptimize(BaselineEncode(json));
    }
    // Makes the library compute the items_per_second counter, which RateReporter looks up by name;
    // without it the benchmark would have no rate to compare.
    state.SetItemsProcessed(state.iterations());
}

void BM_EncodeEnvelope(benchmark::State& state) {
    for (auto _ : state) {
        auto envelope = SRequestDataWarp<SRequestBuffReportData>::GetPooled();
        envelope->Uid = 123456789;
        envelope->Token = "0123456789abcdef0123456789abcdef";
        envelope->TTime = 1700000000;
        envelope->BBuff = Payload();
        benchmark::DoNotOptimize(ServerEnvelopeCodec::Encode(envelope->ToJson().dump()));
        // Release runs inside the timed loop, so taking and returning the pooled envelope both
        // count towards the figure.
        Engine::Framework::Net::SRequestDataBase::Release(std::move(envelope));
    }
    state.SetItemsProcessed(state.iterations());
}

std::string ReplyJson() {
    CommonResponse response;
    response.Code = 0;
    response.Message = "ok";
    response.BBuff = Payload();
    return response.ToJson().dump();
}

void BM_DecodeBaseline(benchmark::State& state) {
    const std::string json = ReplyJson();
    // Encoding happens once, outside the loop. The JSON is kept as well because its size is the
    // output length BaselineDecode needs.
    const std::string body = BaselineEncode(json);
    for (auto _ : state) {
        benchmark::DoNotOptimize(BaselineDecode(body, json.size()));
    }
    state.SetItemsProcessed(state.iterations());
}

// The wire decoding alone (strict Base64 and inflate), as the baseline does it.
void BM_DecodeEnvelope(benchmark::State& state) {
    // Built from the same reply as the baseline's body, but encoded by the codec itself, so the
    // decoder reads its own format.
    const std::string body = ServerEnvelopeCodec::Encode(ReplyJson());
    for (auto _ : state) {
        benchmark::DoNotOptimize(ServerEnvelopeCodec::Decode(body));
    }
    state.SetItemsProcessed(state.iterations());
}

// What the client does with a reply: the wire decoding plus parsing it into a CommonResponse.
void BM_DecodeParseEnvelope(benchmark::State& state) {
    const std::string body = ServerEnvelopeCodec::Encode(ReplyJson());
    for (auto _ : state) {
        const auto decoded = ServerEnvelopeCodec::Decode(body);
        // With false as the last argument, malformed text gives a discarded JSON value instead of
        // an exception.
        const CommonResponse response =
            CommonResponse::FromJson(nlohmann::ordered_json::parse(decoded.text, nullptr, false));
        benchmark::DoNotOptimize(response.Code);
    }
    state.SetItemsProcessed(state.iterations());
}

// The function names registered here are the keys that main looks up in its table of pairs; rename
// them in both places.
BENCHMARK(BM_EncodeBaseline);
BENCHMARK(BM_EncodeEnvelope);
BENCHMARK(BM_DecodeBaseline);
BENCHMARK(BM_DecodeEnvelope);
BENCHMARK(BM_DecodeParseEnvelope);

// Keeps the rates so that main can print each envelope figure against its baseline.
class RateReporter : public benchmark::ConsoleReporter {
public:
    // Stores each rate under its benchmark name, then calls the base class so the usual console
    // table still appears. Runs without the counter are skipped, and a later run of the same name
    // overwrites the earlier one.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const auto it = run.counters.find("items_per_second");
            if (it != run.counters.end()) {
                rates[run.benchmark_name()] = it->second.value;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> rates;
};

}  // namespace

int main(int argc, char** argv) {
    rt::Engine::Get().clock().SetManual(true);  // the pools read the tick count
    benchmark::Initialize(&argc, argv);
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::size_t jsonBytes = EnvelopeJson().size();
    // Decoding with parsing is set against the same baseline as decoding alone. That baseline
    // parses nothing, so the third ratio also carries the cost of building the CommonResponse.
    const std::pair<const char*, const char*> pairs[] = {
        {"BM_EncodeEnvelope", "BM_EncodeBaseline"},
        {"BM_DecodeEnvelope", "BM_DecodeBaseline"},
        {"BM_DecodeParseEnvelope", "BM_DecodeBaseline"},
    };
    for (const auto& [step, baseline] : pairs) {
        // Looking up a missing name inserts 0. When a command-line filter leaves out a baseline,
        // base is 0 and the check below skips the line rather than dividing by zero. A ratio above
        // 1 means the envelope path was faster: 5000 against 4000 prints 1.25.
        const double ours = reporter.rates[step];
        const double base = reporter.rates[baseline];
        if (base > 0) {
            std::printf(
                "%s: %.0f envelopes/s vs %.0f plain zlib+Base64/s on %zu bytes of JSON: ratio "
                "%.2f\n",
                step, ours, base, jsonBytes, ours / base);
        }
    }
    benchmark::Shutdown();
    return 0;
}
