// vesk envelope encode|decode, run as the tool itself: round trips, Python
// reading what it encodes, and clear failures on bad input.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/Shell.h"
#include "tests/support/TempDir.h"

namespace {

struct ToolRun {
    int exitCode;
    std::string err;
};

class EnvelopeCommandTest : public ::testing::Test {
protected:
    ToolRun Vesk(const std::string& arguments) {
        const std::string err = (m_dir.path() / "stderr.txt").string();
        const int status = std::system(
            (std::string(VESK_BINARY_DIR) + "/bin/vesk " + arguments + " 2> " + err).c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, vesk::test::ReadFile(err)};
    }
    std::string P(const char* name) const { return (m_dir.path() / name).string(); }

    vesk::test::TempDir m_dir;
};

TEST_F(EnvelopeCommandTest, EncodeAndDecodeRoundTrip) {
    m_dir.Write("in.json",
                "{\n  \"uid\": 3,\n  \"token\": \"t\",\n  \"bBuff\": \"{\\\"a\\\":1}\"\n}\n");
    ASSERT_EQ(Vesk("envelope encode " + P("in.json") + " " + P("body.txt")).exitCode, 0);
    // Python reads the body as the server would.
    const std::string script =
        "import base64,zlib,sys; sys.stdout.buffer.write(zlib.decompress(base64.b64decode("
        "open(sys.argv[1],'rb').read(), validate=True)))";
    ASSERT_EQ(
        std::system(
            ("python3 -c \"" + script + "\" " + P("body.txt") + " > " + P("py.json")).c_str()),
        0);
    EXPECT_EQ(vesk::test::ReadFile(P("py.json")), R"({"uid":3,"token":"t","bBuff":"{\"a\":1}"})");

    ASSERT_EQ(Vesk("envelope decode " + P("body.txt") + " " + P("out.json")).exitCode, 0);
    EXPECT_EQ(vesk::test::ReadFile(P("out.json")), R"({"uid":3,"token":"t","bBuff":"{\"a\":1}"})");
    ASSERT_EQ(Vesk("envelope decode --pretty " + P("body.txt") + " " + P("pretty.json")).exitCode,
              0);
    EXPECT_EQ(vesk::test::ReadFile(P("pretty.json")).substr(0, 12), "{\n  \"uid\": 3");
}

TEST_F(EnvelopeCommandTest, BadInputFailsWithAMessage) {
    m_dir.Write("notjson.txt", "{oops");
    m_dir.Write("notbase64.txt", "***");
    const struct {
        std::string arguments;
        const char* message;
    } cases[] = {
        {"envelope encode " + P("notjson.txt") + " " + P("o"), "is not JSON"},
        {"envelope encode " + P("missing.json") + " " + P("o"), "cannot read"},
        {"envelope decode " + P("notbase64.txt") + " " + P("o"), "not valid Base64"},
        {"envelope decode " + P("notjson.txt") + " " + P("o"), "not valid Base64"},
    };
    for (const auto& c : cases) {
        const ToolRun run = Vesk(c.arguments);
        EXPECT_EQ(run.exitCode, 1) << c.arguments;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.arguments << ": " << run.err;
    }
    m_dir.Write("ok.json", "{}");
    const ToolRun unwritable =
        Vesk("envelope encode " + P("ok.json") + " " + m_dir.str() + "/no/such/dir/o");
    EXPECT_EQ(unwritable.exitCode, 1);
    EXPECT_NE(unwritable.err.find("cannot write"), std::string::npos);
    EXPECT_NE(Vesk("envelope encode " + P("ok.json")).exitCode, 0) << "OUT is required";
}

TEST_F(EnvelopeCommandTest, DeeplyNestedJsonIsRefusedInBothDirections) {
    // 100,000 nested arrays: printing or re-indenting them once overflowed the stack.
    const std::string script =
        "import base64,zlib,sys; t=b'['*100000+b']'*100000; open(sys.argv[1],'wb').write(t); "
        "open(sys.argv[2],'wb').write(base64.b64encode(zlib.compress(t)))";
    ASSERT_EQ(
        std::system(
            ("python3 -c \"" + script + "\" " + P("deep.json") + " " + P("deep.txt")).c_str()),
        0);
    for (const std::string& arguments :
         {"envelope encode " + P("deep.json") + " " + P("o1"),
          "envelope decode " + P("deep.txt") + " " + P("o2"),
          "envelope decode --pretty " + P("deep.txt") + " " + P("o3")}) {
        const ToolRun run = Vesk(arguments);
        EXPECT_EQ(run.exitCode, 1) << arguments << ": " << run.err;
        EXPECT_NE(run.err.find("nested deeper than"), std::string::npos) << run.err;
    }
}

TEST_F(EnvelopeCommandTest, DecompressionBombStopsAtTheLimitInBoundedMemory) {
    // 256 MiB of spaces in a JSON string, compressed by Python to a few hundred KiB.
    const std::string script =
        "import base64,zlib,sys; c=zlib.compressobj(); parts=[c.compress(b'[\\\"')]; "
        "block=b' '*(1<<20); parts+=[c.compress(block) for _ in range(256)]; "
        "parts.append(c.compress(b'\\\"]')+c.flush()); "
        "open(sys.argv[1],'wb').write(base64.b64encode(b''.join(parts)))";
    ASSERT_EQ(std::system(("python3 -c \"" + script + "\" " + P("bomb.txt")).c_str()), 0);
    const vesk::test::MeasuredRun run = vesk::test::RunCommandMeasured(
        std::string(VESK_BINARY_DIR) + "/bin/vesk envelope decode --pretty " + P("bomb.txt") + " " +
        P("out.json") + " 2> " + P("stderr.txt"));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_LT(run.peakKib, 160 * 1024);
    EXPECT_NE(vesk::test::ReadFile(P("stderr.txt")).find("inflates to more than"),
              std::string::npos);
}

}  // namespace
