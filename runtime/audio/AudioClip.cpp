/*
 * Decodes WAV bytes into interleaved float samples. FromWav walks the chunk list first, keeping
 * the parsed fmt chunk and a view of the data chunk, and converts samples only after the walk, so
 * the two may come in either order. ReadFormat turns away layouts that ReadSample has no case for,
 * which lets the sample loop run without checks of its own. A refusal sets `error` and returns
 * null; no partial clip is made.
 */
#include "runtime/audio/AudioClip.h"

#include <cstring>
#include <optional>
#include <string_view>

namespace rt {
namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

// Joins the bytes low byte first, as WAV stores them, so the result depends on neither the host's
// byte order nor alignment: 0x44, 0xAC gives 0xAC44 = 44100.
std::uint16_t U16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t U32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
// Compares exactly four bytes, so `tag` must hold four characters (hence the trailing space in
// "fmt ") and `p` must have four readable bytes.
bool Tag(const std::uint8_t* p, std::string_view tag) {
    return std::memcmp(p, tag.data(), 4) == 0;
}

struct Format {
    std::uint16_t tag = 0;
    int channels = 0;
    int frequency = 0;
    int bits = 0;
};

std::optional<Format> ReadFormat(std::span<const std::uint8_t> chunk, std::string& error) {
    if (chunk.size() < 16) {
        error = "the fmt chunk is shorter than 16 bytes";
        return std::nullopt;
    }
    Format f;
    f.tag = U16(&chunk[0]);
    f.channels = U16(&chunk[2]);
    const std::uint32_t rate = U32(&chunk[4]);
    const std::uint16_t blockAlign = U16(&chunk[12]);
    f.bits = U16(&chunk[14]);
    if (f.tag == kFormatExtensible) {
        // The real format is the first two bytes of the sub-format GUID.
        if (chunk.size() < 40) {
            error = "the extensible fmt chunk is shorter than 40 bytes";
            return std::nullopt;
        }
        f.tag = U16(&chunk[24]);
    }
    if (f.tag != kFormatPcm && f.tag != kFormatFloat) {
        error = "format tag " + std::to_string(f.tag) + " is not PCM or float";
        return std::nullopt;
    }
    // Leaves bits at 8 or more, so bits / 8 is at least 1 below and the frame size FromWav divides
    // by is never zero.
    const bool bitsOk = f.tag == kFormatFloat
                            ? f.bits == 32
                            : (f.bits == 8 || f.bits == 16 || f.bits == 24 || f.bits == 32);
    if (!bitsOk) {
        error = std::to_string(f.bits) + "-bit samples are not supported";
        return std::nullopt;
    }
    if (f.channels < 1 || f.channels > AudioClip::kMaxChannels) {
        error = std::to_string(f.channels) + " channels are not supported";
        return std::nullopt;
    }
    if (rate < 1 || rate > static_cast<std::uint32_t>(AudioClip::kMaxFrequency)) {
        error = "sample rate " + std::to_string(rate) + " is out of range";
        return std::nullopt;
    }
    f.frequency = static_cast<int>(rate);
    // A 16-bit stereo file must declare 2 * (16 / 8) = 4 bytes per frame. FromWav steps by the
    // computed size, so a header that disagrees would have its samples read at the wrong offsets.
    if (blockAlign != f.channels * (f.bits / 8)) {
        error = "block alignment " + std::to_string(blockAlign) + " does not match the format";
        return std::nullopt;
    }
    return f;
}

float ReadSample(const std::uint8_t* p, const Format& f) {
    switch (f.bits) {
        case 8:
            // 8-bit samples are unsigned with silence at 128: 0 gives -1, 255 gives about 0.992.
            return (static_cast<float>(p[0]) - 128.0f) / 128.0f;
        case 16:
            return static_cast<float>(static_cast<std::int16_t>(U16(p))) / 32768.0f;
        case 24: {
            std::int32_t v = static_cast<std::int32_t>(p[0] | (p[1] << 8) | (p[2] << 16));
            // Bit 23 is the sign of a 24-bit sample and has to be extended by hand: 0xFFFFFF is
            // 16777215, less 16777216 gives -1.
            if ((v & 0x800000) != 0) {
                v -= 0x1000000;
            }
            return static_cast<float>(v) / 8388608.0f;
        }
        default: {
            const std::uint32_t raw = U32(p);
            if (f.tag == kFormatFloat) {
                float v = 0.0f;
                std::memcpy(&v, &raw, sizeof v);
                // NaN or infinities would poison every mix they reach.
                if (!(v >= -1.0f)) {
                    // NaN fails every comparison, so the negated test catches it together with
                    // values below -1, and both come out as -1. Positive infinity is cut to 1
                    // below.
                    return v > 0.0f ? 1.0f : -1.0f;
                }
                return v > 1.0f ? 1.0f : v;
            }
            return static_cast<float>(static_cast<std::int32_t>(raw)) / 2147483648.0f;
        }
    }
}

}  // namespace

AudioClip::AudioClip(std::string name, int channels, int frequency, std::vector<float> samples)
    : m_name(std::move(name)),
      m_channels(channels),
      m_frequency(frequency),
      m_data(std::move(samples)),
      m_frames(static_cast<std::int64_t>(m_data.size()) / channels) {}

std::shared_ptr<const AudioClip> AudioClip::FromWav(std::string name,
                                                    std::span<const std::uint8_t> bytes,
                                                    std::string& error) {
    if (bytes.size() < 12 || !Tag(&bytes[0], "RIFF") || !Tag(&bytes[8], "WAVE")) {
        error = "not a RIFF/WAVE file";
        return nullptr;
    }
    std::optional<Format> format;
    std::span<const std::uint8_t> data;
    bool haveData = false;
    std::size_t at = 12;
    // `at` must not pass bytes.size(), or this unsigned subtraction would wrap to a huge value. A
    // tail shorter than a chunk header is ignored.
    while (bytes.size() - at >= 8) {
        const std::uint8_t* header = &bytes[at];
        const std::uint64_t size = U32(header + 4);
        at += 8;
        if (size > bytes.size() - at) {
            error = "a chunk runs past the end of the file";
            return nullptr;
        }
        const auto body = bytes.subspan(at, static_cast<std::size_t>(size));
        if (Tag(header, "fmt ")) {
            format = ReadFormat(body, error);
            if (!format) {
                return nullptr;
            }
        } else if (Tag(header, "data") && !haveData) {
            data = body;
            haveData = true;
        }
        // Chunks are padded to an even size.
        at += static_cast<std::size_t>(size) + (size & 1u);
        // An odd-sized last chunk without its padding byte leaves `at` one past the end.
        if (at > bytes.size()) {
            at = bytes.size();
        }
    }
    if (!format) {
        error = "no fmt chunk";
        return nullptr;
    }
    if (!haveData) {
        error = "no data chunk";
        return nullptr;
    }
    const std::size_t frameBytes = static_cast<std::size_t>(format->channels) * (format->bits / 8);
    // Rounds down, so a trailing partial frame is dropped: 10 bytes of 16-bit stereo give 2
    // frames.
    const std::size_t frames = data.size() / frameBytes;
    std::vector<float> samples;
    samples.reserve(frames * format->channels);
    const std::size_t sampleBytes = static_cast<std::size_t>(format->bits / 8);
    for (std::size_t i = 0; i < frames * format->channels; ++i) {
        samples.push_back(ReadSample(&data[i * sampleBytes], *format));
    }
    return std::make_shared<const AudioClip>(std::move(name), format->channels, format->frequency,
                                             std::move(samples));
}

}  // namespace rt
