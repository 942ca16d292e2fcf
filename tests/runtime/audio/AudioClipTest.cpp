// WAV decoding: files written by Python's wave module in every PCM width,
// and hand-made float, extensible and damaged files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/assets/Asset.h"
#include "runtime/audio/AudioClip.h"
#include "tests/fixtures/EngineFixture.h"
#include "tests/support/BundleMaker.h"

namespace {

// Checks that WAV bytes become an AudioClip with the right levels, channels and length, or null
// with a reason. Some files come from the support code's WAV makers; the rest are put together
// here from little-endian numbers, a format chunk, further chunks and the RIFF frame around them,
// which allows single fields to be made wrong on purpose. The last test goes through
// AudioClipAsset, which decodes archive bytes when the clip is asked for and keeps the outcome.
std::span<const std::uint8_t> Bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// WAV numbers are little-endian, so the low byte goes first: 0x1234 becomes 34 12. Shifting keeps
// this independent of the machine's own byte order.
void Put16(std::string& s, std::uint16_t v) {
    s.push_back(static_cast<char>(v & 0xff));
    s.push_back(static_cast<char>(v >> 8));
}
// The low half goes first, and with Put16 below it the four bytes come out in little-endian order:
// 0x12345678 becomes 78 56 34 12.
void Put32(std::string& s, std::uint32_t v) {
    Put16(s, static_cast<std::uint16_t>(v & 0xffff));
    Put16(s, static_cast<std::uint16_t>(v >> 16));
}

// The defaults describe a valid mono 16-bit PCM file. blockAlign is not derived: it must equal
// channels times bits / 8, here 1 * 2, so a test that changes channels or bits has to set it as
// well unless the mismatch is intended.
struct FmtSpec {
    std::uint16_t tag = 1;
    std::uint16_t channels = 1;
    std::uint32_t rate = 8000;
    std::uint16_t bits = 16;
    std::uint16_t blockAlign = 2;
};

// Writes the 16-byte basic format, or the 40-byte extensible one, where the leading tag is 0xFFFE
// and the real tag moves into the sub-format.
std::string FmtChunk(const FmtSpec& f, bool extensible = false) {
    std::string body;
    Put16(body, extensible ? 0xFFFE : f.tag);
    Put16(body, f.channels);
    Put32(body, f.rate);
    // Bytes per second: with the defaults 8000 * 2 = 16000.
    Put32(body, f.rate * f.blockAlign);
    Put16(body, f.blockAlign);
    Put16(body, f.bits);
    if (extensible) {
        // The size of what follows: 2 bytes of valid bits, 4 of channel mask and 16 of sub-format
        // GUID make 22.
        Put16(body, 22);
        Put16(body, f.bits);
        Put32(body, 0);
        Put16(body, f.tag);  // sub-format GUID, first two bytes carry the tag
        body.append(14, '\0');
    }
    std::string chunk = "fmt ";
    Put32(chunk, static_cast<std::uint32_t>(body.size()));
    return chunk + body;
}

// Writes the tag, the size and the body. A nonzero declared size replaces the real one, so a chunk
// can claim more than it holds; 0 means the real size.
std::string Chunk(const std::string& tag, const std::string& body, std::uint32_t declared = 0) {
    std::string chunk = tag;
    Put32(chunk, declared != 0 ? declared : static_cast<std::uint32_t>(body.size()));
    chunk += body;
    // RIFF chunks start at even offsets, so an odd body gets a pad byte that the size does not
    // count: "odd" is written as 4 bytes with size 3.
    if (body.size() % 2 == 1) {
        chunk.push_back('\0');
    }
    return chunk;
}

std::string Riff(const std::string& chunks) {
    std::string s = "RIFF";
    // The RIFF size covers all that follows it, thus the chunks plus the 4 bytes of "WAVE", but
    // not the 8 bytes of "RIFF" and the size itself.
    Put32(s, static_cast<std::uint32_t>(chunks.size() + 4));
    return s + "WAVE" + chunks;
}

TEST(AudioClipTest, PythonWrittenPcmOfEveryWidthDecodesToTheSameLevels) {
    struct Case {
        int width;
        std::vector<int> samples;  // full scale, minus full scale, half
    };
    // One-byte samples are unsigned around 128, so 192 gives (192 - 128) / 128 = 0.5; the wider
    // ones are signed, as in 16384 / 32768 = 0.5. The smallest 32-bit value is written as a
    // subtraction because 2147483648 does not fit an int.
    const std::vector<Case> cases = {
        {1, {255, 0, 192, 128}},
        {2, {32767, -32768, 16384, 0}},
        {3, {8388607, -8388608, 4194304, 0}},
        {4, {2147483647, -2147483647 - 1, 1073741824, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("width " + std::to_string(c.width));
        const std::string wav = vesk::test::MakeWavSamples(1, c.width, 11025, c.samples);
        std::string error;
        const auto clip = rt::AudioClip::FromWav("c.wav", Bytes(wav), error);
        ASSERT_NE(clip, nullptr) << error;
        EXPECT_EQ(clip->channels(), 1);
        EXPECT_EQ(clip->frequency(), 11025);
        ASSERT_EQ(clip->samples(), 4);
        // Positive full scale falls one step short of 1, most of all in 8 bits, where 127 / 128 is
        // about 0.992; hence the tolerance.
        EXPECT_NEAR(clip->data()[0], 1.0f, 0.01f);
        EXPECT_FLOAT_EQ(clip->data()[1], -1.0f);
        EXPECT_FLOAT_EQ(clip->data()[2], 0.5f);
        EXPECT_FLOAT_EQ(clip->data()[3], 0.0f);
    }
}

TEST(AudioClipTest, LengthIsFramesOverRateForStereo) {
    const std::vector<int> samples(2 * 33075, 0);  // 1.5 s of stereo at 22050 Hz
    const std::string wav = vesk::test::MakeWavSamples(2, 2, 22050, samples);
    std::string error;
    const auto clip = rt::AudioClip::FromWav("s.wav", Bytes(wav), error);
    ASSERT_NE(clip, nullptr) << error;
    EXPECT_EQ(clip->channels(), 2);
    // samples() counts frames, not single values: the 66150 interleaved values make 33075 frames,
    // and 33075 / 22050 gives the 1.5 seconds below.
    EXPECT_EQ(clip->samples(), 33075);
    EXPECT_FLOAT_EQ(clip->length(), 1.5f);
}

TEST(AudioClipTest, FloatAndExtensibleFormatsAndUnknownChunksAreRead) {
    std::string data;
    for (const float v : {0.25f, -2.0f}) {  // out of range is clamped
        std::uint32_t raw = 0;
        // Copies the float's bits into an integer so that Put32 can write them in file order.
        std::memcpy(&raw, &v, sizeof raw);
        Put32(data, raw);
    }
    // Tag 3 is IEEE float: mono, 48000 Hz, 32 bits, so 4 bytes per frame.
    const FmtSpec f{3, 1, 48000, 32, 4};
    for (const bool extensible : {false, true}) {
        SCOPED_TRACE(extensible ? "extensible" : "plain");
        // The LIST chunk comes first and has an odd length of 3. A reader that skipped it without
        // its pad byte would look for the next chunk one byte too early and miss the format.
        const std::string wav =
            Riff(Chunk("LIST", "odd") + FmtChunk(f, extensible) + Chunk("data", data));
        std::string error;
        const auto clip = rt::AudioClip::FromWav("f.wav", Bytes(wav), error);
        ASSERT_NE(clip, nullptr) << error;
        ASSERT_EQ(clip->samples(), 2);
        EXPECT_FLOAT_EQ(clip->data()[0], 0.25f);
        EXPECT_FLOAT_EQ(clip->data()[1], -1.0f);
    }
}

TEST(AudioClipTest, DamagedAndUnsupportedFilesAreRefusedWithAReason) {
    const FmtSpec good{};
    const std::string data = Chunk("data", std::string(8, '\0'));
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    };
    FmtSpec adpcm = good;
    adpcm.tag = 2;
    FmtSpec nine = good;
    nine.channels = 9;
    // Nine channels of 2 bytes make 18, so the block alignment is right and the channel count is
    // the reason for the refusal.
    nine.blockAlign = 18;
    FmtSpec zeroRate = good;
    zeroRate.rate = 0;
    FmtSpec badAlign = good;
    // Mono 16-bit needs 2 bytes per frame, so 3 contradicts the other fields.
    badAlign.blockAlign = 3;
    FmtSpec twelveBits = good;
    twelveBits.bits = 12;
    const std::vector<Case> cases = {
        {"empty", "", "not a RIFF/WAVE"},
        {"another RIFF", "RIFF\x04\0\0\0AVI ", "not a RIFF/WAVE"},
        {"no fmt", Riff(data), "no fmt chunk"},
        {"no data", Riff(FmtChunk(good)), "no data chunk"},
        {"compressed", Riff(FmtChunk(adpcm) + data), "not PCM or float"},
        {"nine channels", Riff(FmtChunk(nine) + data), "channels"},
        {"zero rate", Riff(FmtChunk(zeroRate) + data), "sample rate"},
        {"block alignment", Riff(FmtChunk(badAlign) + data), "block alignment"},
        {"12-bit", Riff(FmtChunk(twelveBits) + data), "12-bit"},
        {"short fmt", Riff(Chunk("fmt ", "abcd") + data), "shorter than 16"},
        {"data past the end", Riff(FmtChunk(good) + Chunk("data", "abcd", 0x7fffffff)),
         "past the end"},
        {"huge chunk size", Riff(Chunk("junk", "", 0xffffffff) + FmtChunk(good) + data),
         "past the end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_EQ(rt::AudioClip::FromWav("bad.wav", Bytes(c.bytes), error), nullptr);
        // Searching for the reason makes sure that a file is refused for the intended fault and
        // not for some other one.
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

// Uses the engine fixture, unlike the tests above, because a clip that cannot be decoded is
// reported on the console and not through an error string.
class AudioClipAssetTest : public vesk::test::EngineFixture {};

TEST_F(AudioClipAssetTest, ArchiveBytesAreDecodedOnceAndADamagedClipIsNamedOnce) {
    const std::string wav = vesk::test::MakeWav(441);
    const rt::AudioClipAsset good("a/package_x/ok.wav", {wav.begin(), wav.end()});
    const auto clip = good.clip();
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(good.clip(), clip);  // the same decoded clip every time
    // 441 frames lasting 0.02 seconds, which corresponds to 22050 Hz.
    EXPECT_FLOAT_EQ(clip->length(), 0.02f);
    // The last 10 bytes are missing while the headers still state the full size, so the data chunk
    // runs past the end.
    const std::string cut = wav.substr(0, wav.size() - 10);
    const rt::AudioClipAsset bad("a/package_x/cut.wav", {cut.begin(), cut.end()});
    EXPECT_EQ(bad.clip(), nullptr);
    // The failure is remembered like a success: asking again gives null once more without a second
    // error line.
    EXPECT_EQ(bad.clip(), nullptr);
    EXPECT_EQ(m_console.Count(rt::LogType::Error), 1u);
    EXPECT_TRUE(
        m_console.Contains("The audio clip a/package_x/cut.wav cannot be read: a chunk runs past "
                           "the end of the file"));
}

}  // namespace
