// The envelope wire encoding: Base64 and zlib, strict decoding, and
// interoperation with Python's zlib and base64 modules.
#include "framework/report/ServerEnvelopeCodec.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "tests/support/TempDir.h"

namespace {

using Engine::Framework::ServerEnvelopeCodec;

std::string RunPython(const std::string& script, const vesk::test::TempDir& dir) {
    const auto scriptFile = dir.Write("script.py", script);
    const std::string out = (dir.path() / "out.txt").string();
    const int status = std::system(("python3 " + scriptFile.string() + " > " + out).c_str());
    EXPECT_EQ(status, 0);
    return vesk::test::ReadFile(out);
}

// Bodies as the game server sends them (zlib at the default level, then
// standard Base64): each decodes to its text, and encoding the text gives the
// same bytes back, so a peer comparing bodies sees no difference.
TEST(ServerEnvelopeCodecTest, KnownWireBodiesDecodeAndEncodeToTheSameBytes) {
    const std::pair<std::string, const char*> bodies[] = {
        {R"({"code":0,"message":"","bBuff":""})",
         "eJyrVkrOT0lVsjLQUcpNLS5OTAeylZR0lJKcStPSQMxaALRnCeg="},
        {"{\"event_id\":1014,\"tag\":\"\xe6\x9b\xb4\xe6\x96\xb0\"}",
         "eJyrVkotS80ric9MUbIyNDA00VEqSUxXslJ6NnvLs2kblGoBtGIMFg=="},
    };
    for (const auto& [text, body] : bodies) {
        const auto decoded = ServerEnvelopeCodec::DecodeJson(body);
        ASSERT_TRUE(decoded.ok()) << body << ": " << decoded.reason;
        EXPECT_EQ(decoded.text, text);
        EXPECT_EQ(ServerEnvelopeCodec::Encode(text), body);
    }
}

TEST(ServerEnvelopeCodecTest, DecodingRejectsWhatIsNotAnEnvelope) {
    const std::string good = ServerEnvelopeCodec::Encode(R"({"code":0})");
    ASSERT_TRUE(ServerEnvelopeCodec::DecodeJson(good).ok());
    ASSERT_TRUE(ServerEnvelopeCodec::DecodeJson(good + "\r\n").ok())
        << "a final line break is fine";
    const std::string notZlib = ServerEnvelopeCodec::ToBase64("plain text");
    const std::string notJson = ServerEnvelopeCodec::Encode("not json");
    const std::string compressed = ServerEnvelopeCodec::Compress(R"({"code":0})");
    const std::string truncated =
        ServerEnvelopeCodec::ToBase64(compressed.substr(0, compressed.size() - 2));
    const std::string trailing = ServerEnvelopeCodec::ToBase64(compressed + "junk");
    const struct {
        std::string body;
        const char* reason;
    } cases[] = {
        {"Zm9v!", "Base64"}, {"Zm8", "Base64"},        {"Zm=v", "Base64"},
        {"Zh==", "Base64"},  {"Zm9v\nYmFy", "Base64"}, {notZlib, "zlib"},
        {truncated, "zlib"}, {trailing, "zlib"},       {notJson, "JSON"},
    };
    for (const auto& c : cases) {
        const auto decoded = ServerEnvelopeCodec::DecodeJson(c.body);
        EXPECT_FALSE(decoded.ok()) << c.body;
        EXPECT_NE(decoded.reason.find(c.reason), std::string::npos)
            << c.body << ": " << decoded.reason;
    }
}

TEST(ServerEnvelopeCodecTest, DecodingStopsAtTheTextLimitAndTheBodyLimit) {
    constexpr std::size_t limit = ServerEnvelopeCodec::kMaxTextBytes;
    // A JSON string of exactly the limit decodes; one byte more is a bomb.
    const std::string atLimit = "\"" + std::string(limit - 2, ' ') + "\"";
    const std::string beyond = "\"" + std::string(limit - 1, ' ') + "\"";
    const auto decoded = ServerEnvelopeCodec::DecodeJson(ServerEnvelopeCodec::Encode(atLimit));
    EXPECT_TRUE(decoded.ok()) << decoded.reason;
    EXPECT_EQ(decoded.text.size(), limit);
    const auto bomb = ServerEnvelopeCodec::DecodeJson(ServerEnvelopeCodec::Encode(beyond));
    EXPECT_FALSE(bomb.ok());
    EXPECT_NE(bomb.reason.find("inflates to more than"), std::string::npos) << bomb.reason;
    EXPECT_FALSE(ServerEnvelopeCodec::Decompress(ServerEnvelopeCodec::Compress("12345"), 4));
    EXPECT_EQ(ServerEnvelopeCodec::Decompress(ServerEnvelopeCodec::Compress("12345"), 5), "12345");

    const std::string tooLong(ServerEnvelopeCodec::kMaxBodyBytes + 4, 'A');
    const auto refused = ServerEnvelopeCodec::Decode(tooLong);
    EXPECT_FALSE(refused.ok());
    EXPECT_NE(refused.reason.find("longer than"), std::string::npos) << refused.reason;
}

TEST(ServerEnvelopeCodecTest, PythonReadsOurBodiesAndWeReadItsBodies) {
    vesk::test::TempDir dir;
    const std::string json =
        R"({"uid":7,"token":"t","tTime":9,"bBuff":"{\"a\":\"中\"}","buff":{"a":"中"}})";
    dir.Write("ours.txt", ServerEnvelopeCodec::Encode(json));
    const std::string decodedByPython = RunPython(
        "import base64, zlib, sys\n"
        "body = open('" +
            (dir.path() / "ours.txt").string() +
            "', 'rb').read()\n"
            "raw = base64.b64decode(body, validate=True)\n"
            "assert raw[0] == 0x78, 'zlib header'\n"
            "sys.stdout.buffer.write(zlib.decompress(raw))\n",
        dir);
    EXPECT_EQ(decodedByPython, json);

    const std::string encodedByPython = RunPython(
        "import base64, zlib, sys\n"
        "sys.stdout.write(base64.b64encode(zlib.compress('" +
            std::string(R"({"code":-451,"message":"\u4e2d"})") + "'.encode('utf-8'))).decode())\n",
        dir);
    const auto decoded = ServerEnvelopeCodec::DecodeJson(encodedByPython);
    ASSERT_TRUE(decoded.ok()) << decoded.reason;
    EXPECT_EQ(decoded.text, "{\"code\":-451,\"message\":\"\xE4\xB8\xAD\"}") << "UTF-8 both ways";
}

}  // namespace
