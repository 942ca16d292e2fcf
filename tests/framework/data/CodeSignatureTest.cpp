// Ed25519 signatures of code files, checked against the openssl tool in
// both directions, and the ways a signature or key can be wrong.
#include "framework/data/CodeSignature.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/util/Base64.h"
#include "tests/support/LuaChunks.h"
#include "tests/support/Shell.h"
#include "tests/support/TempDir.h"

namespace {

using Engine::Framework::CodeSignature;
using vesk::test::ReadFile;
using vesk::test::RunCommand;
using vesk::test::ShellQuote;
using namespace std::string_literals;

// Signatures made with this key are expected to pass the build key check, so the key file and the
// public key built into the program have to be a pair. Replacing one without the other fails these
// tests.
std::string DevelopmentKey() {
    return ReadFile(vesk::test::DevelopmentKeyPath());
}

TEST(CodeSignatureTest, OurSignatureVerifiesWithOpensslAndTheBuildKey) {
    vesk::test::TempDir dir;
    // The s suffix makes a std::string of the full literal, so the bytes after the NUL are signed
    // too. A plain C string would end at the NUL.
    const std::string data = "return { Game = {} }\n\0binary tail"s;
    const auto file = dir.Write("game.lua", data);
    const std::string signature = vesk::test::SignWithKey(DevelopmentKey(), data);
    // The tool reads the signature file as raw bytes, so the signature must be exactly that size,
    // with no text encoding around it.
    ASSERT_EQ(signature.size(), CodeSignature::kSignatureSize);
    const auto sig = dir.Write("game.lua.sig", signature);
    // With -rawin the tool takes the message itself and not a digest of it, which is how Ed25519
    // signs.
    const auto verified = RunCommand(
        "openssl pkeyutl -verify -pubin -inkey " +
            ShellQuote(VESK_SOURCE_DIR "/samples/signing/development.pub") + " -rawin -in " +
            ShellQuote(file.string()) + " -sigfile " + ShellQuote(sig.string()),
        true);
    EXPECT_EQ(verified.exitCode, 0) << verified.output;
    EXPECT_TRUE(CodeSignature::VerifyWithBuildKey(data, signature));
}

TEST(CodeSignatureTest, OpensslSignatureVerifiesWithTheBuildKey) {
    vesk::test::TempDir dir;
    const auto file = dir.Write("lib.lua", "return 1\n");
    const auto sig = (dir.path() / "lib.lua.sig").string();
    const auto signedByTool =
        RunCommand("openssl pkeyutl -sign -inkey " + ShellQuote(vesk::test::DevelopmentKeyPath()) +
                       " -rawin -in " + ShellQuote(file.string()) + " -out " + ShellQuote(sig),
                   true);
    ASSERT_EQ(signedByTool.exitCode, 0) << signedByTool.output;
    // The data must repeat the file byte for byte, including its line end, since the signature
    // covers every byte.
    EXPECT_TRUE(CodeSignature::VerifyWithBuildKey("return 1\n", ReadFile(sig)));
}

TEST(CodeSignatureTest, WrongSignaturesAreRefused) {
    const std::string data = "return {}";
    const std::string good = vesk::test::SignWithKey(DevelopmentKey(), data);
    std::string flipped = good;
    // Flips only the lowest bit of one byte, so the length stays right and the refusal has to come
    // from the signature check itself.
    flipped[10] = static_cast<char>(flipped[10] ^ 0x01);
    struct Case {
        const char* name;
        std::string data;
        std::string signature;
    };
    // Covers right-sized signatures that do not match as well as wrong sizes: 0, 63, 65 and 128
    // bytes, the last being the length of 64 bytes written as hex.
    const Case cases[] = {
        {"the signature of other bytes", data + " ", good},
        {"one bit of the signature flipped", data, flipped},
        {"signed with another key", data,
         vesk::test::SignWithKey(vesk::test::MakeOtherKeyPem(), data)},
        {"empty", data, ""},
        {"truncated", data, good.substr(0, 63)},
        {"one byte too long", data, good + "x"},
        {"a hex text of the signature", data, std::string(128, 'a')},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(CodeSignature::VerifyWithBuildKey(c.data, c.signature)) << c.name;
    }
    // The unchanged pair still passes, so the refusals above come from what each case altered.
    EXPECT_TRUE(CodeSignature::VerifyWithBuildKey(data, good));
}

TEST(CodeSignatureTest, KeysOfTheWrongKindAreRefused) {
    const std::string data = "return {}";
    // Only the kind of key matters here, so a short RSA key is enough.
    const std::string rsa =
        RunCommand("openssl genpkey -algorithm rsa -pkeyopt rsa_keygen_bits:1024").output;
    std::string error;
    // The two messages tell a key that parses but has the wrong algorithm from text that does not
    // parse at all.
    EXPECT_FALSE(CodeSignature::Sign(rsa, data, &error));
    EXPECT_EQ(error, "the signing key is not an Ed25519 key");
    EXPECT_FALSE(CodeSignature::Sign("not a key", data, &error));
    EXPECT_EQ(error, "the signing key is not a PKCS#8 PEM private key");

    // A verifying key must be an Ed25519 public key too.
    const std::string signature = vesk::test::SignWithKey(DevelopmentKey(), data);
    // Quoting carries the line breaks of the PEM text through the shell, and the '%s' format keeps
    // printf from interpreting any of it.
    const std::string rsaPublicPem =
        RunCommand("printf '%s' " + ShellQuote(rsa) + " | openssl pkey -pubout").output;
    std::string body;
    // Turns PEM into DER: starts after the first line, leaves out lines that begin with dashes and
    // joins the Base64 lines for decoding. The text ends with a line break, so after the last line
    // the position equals the size and the loop stops.
    for (std::size_t at = rsaPublicPem.find('\n') + 1; at < rsaPublicPem.size();) {
        const std::size_t end = rsaPublicPem.find('\n', at);
        const std::string line = rsaPublicPem.substr(at, end - at);
        if (line.rfind("-----", 0) != 0) {
            body += line;
        }
        at = end + 1;
    }
    const auto rsaDer = Engine::Framework::Base64::Decode(body);
    EXPECT_FALSE(CodeSignature::Verify(rsaDer, data, signature));
    EXPECT_FALSE(CodeSignature::Verify({}, data, signature));
    // Bytes that form no key must give false, just as the empty key does, and not an exception.
    const std::vector<std::uint8_t> garbage(44, 0x30);
    EXPECT_FALSE(CodeSignature::Verify(garbage, data, signature));
    // The same data and signature pass with the right key, so the keys alone caused the refusals
    // above.
    EXPECT_TRUE(CodeSignature::Verify(CodeSignature::BuildPublicKey(), data, signature));
}

}  // namespace

namespace {

TEST(CodeSignatureTest, ACodeSignatureNamesItsVersionAndAnythingElseIsRefused) {
    const std::string data = "return { Game = {} }\n";
    // Unlike the raw signature, this one is text that carries the version next to the signature,
    // and checking it returns that version instead of a plain yes.
    const std::string good = vesk::test::SignCodeWithKey(DevelopmentKey(), "1.0.3", data);
    EXPECT_EQ(CodeSignature::VerifyCodeWithBuildKey(data, good), "1.0.3");
    EXPECT_EQ(CodeSignature::VerifyCodeWithBuildKey(data, good.substr(0, good.size() - 1)), "1.0.3")
        << "the final line end is optional";
    // Changes the first occurrence in a copy of the good signature. The searched text must be
    // present, otherwise find returns npos and replace throws.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    // Changing the version to 1.0.4 leaves the text well formed and its signature part untouched,
    // so it is refused only because the signature covers the version as well as the data. The raw
    // signature is valid for the bytes but names no version, and is refused too.
    const struct {
        const char* name;
        std::string data;
        std::string signature;
    } refused[] = {
        {"other bytes", data + " ", good},
        {"another version named", data, replaced("1.0.3", "1.0.4")},
        {"the version is no version", data, replaced("1.0.3", "1.0")},
        {"the raw signature of the bytes alone", data,
         vesk::test::SignWithKey(DevelopmentKey(), data)},
        {"another format number", data, replaced("signature 2", "signature 3")},
        {"a signature cut short", data, good.substr(0, good.size() - 8)},
        {"another key", data,
         vesk::test::SignCodeWithKey(vesk::test::MakeOtherKeyPem(), "1.0.3", data)},
        {"empty", data, ""},
    };
    for (const auto& c : refused) {
        EXPECT_EQ(CodeSignature::VerifyCodeWithBuildKey(c.data, c.signature), std::nullopt)
            << c.name;
    }
    std::string error;
    // The leading zero makes 01.0.3 unacceptable as a version, so signing fails and reports the
    // reason instead of producing a signature.
    EXPECT_FALSE(CodeSignature::SignCode(DevelopmentKey(), "01.0.3", data, &error));
    EXPECT_NE(error.find("is not a version"), std::string::npos) << error;
}

}  // namespace
