/*
 * Packs a payload, preceded by its length, into one gzip stream and decodes such streams under a
 * size limit. On the way out, Write passes the result of Compress to FileUtils. On the way in, the
 * path form of Read opens the file and hands it to the stream form, which builds a
 * GzipStreamReader and lets ReadPayload or ReadWhole pull from it until the gzip stream ends. The
 * helpers report trouble by throwing; Write and the stream form of Read turn a std::exception into
 * a log line and false or nullopt.
 */
#include "framework/data/GZip.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "framework/data/FileUtils.h"
#include "framework/util/LogUtils.h"

namespace Engine::Framework {

namespace {

// 15 bits is the largest window, 32 KiB, so inflate accepts streams written with smaller ones too.
// Compress and the reader must share the wrapper flag.
constexpr int kGzipWindowBits = 15 + 16;  // zlib's flag for the gzip wrapper
constexpr std::size_t kInputChunk = 64 * 1024;

// Decompresses one gzip stream from an std::istream, on demand.
class GzipStreamReader {
public:
    explicit GzipStreamReader(std::istream& in) : m_in(in), m_input(kInputChunk) {
        // When set-up fails the constructor throws, so the destructor and its inflateEnd run only
        // for an initialised stream.
        if (inflateInit2(&m_z, kGzipWindowBits) != Z_OK) {
            throw std::runtime_error("inflateInit2 failed");
        }
    }
    // zlib's internal state points back at the z_stream it was set up with, so a copied reader
    // would share that state and release it twice.
    GzipStreamReader(const GzipStreamReader&) = delete;
    GzipStreamReader& operator=(const GzipStreamReader&) = delete;
    ~GzipStreamReader() { inflateEnd(&m_z); }

    // Fills up to out.size() bytes; fewer only at the end of the stream.
    // Throws on damaged data and on a stream cut off before its end.
    std::size_t Read(std::span<std::uint8_t> out) {
        m_z.next_out = out.data();
        m_z.avail_out = static_cast<uInt>(out.size());
        // One call may take several refills and inflate calls. Z_BUF_ERROR only means that no
        // progress was possible with the buffers at hand, so it is fatal only once the input is
        // used up.
        while (m_z.avail_out > 0 && !m_ended) {
            if (m_z.avail_in == 0) {
                Refill();
            }
            const int rc = inflate(&m_z, Z_NO_FLUSH);
            if (rc == Z_STREAM_END) {
                m_ended = true;  // the CRC and length of the trailer matched
            } else if (rc == Z_BUF_ERROR && m_z.avail_in == 0 && m_eof) {
                throw std::runtime_error("unexpected end of the compressed stream");
            } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
                throw std::runtime_error(m_z.msg != nullptr ? m_z.msg : "damaged compressed data");
            }
        }
        return out.size() - m_z.avail_out;
    }

    bool Ended() const { return m_ended; }

private:
    void Refill() {
        if (m_eof) {
            throw std::runtime_error("unexpected end of the compressed stream");
        }
        m_in.read(reinterpret_cast<char*>(m_input.data()),
                  static_cast<std::streamsize>(m_input.size()));
        const auto n = static_cast<std::size_t>(m_in.gcount());
        if (m_in.bad()) {
            throw std::runtime_error("read error");
        }
        // A short read marks the end of the source, but the bytes it brought are still decoded. A
        // source of exactly 65536 bytes fills the buffer, so its end shows only on the next call,
        // with n == 0.
        if (n < m_input.size()) {
            m_eof = true;
        }
        if (n == 0) {
            throw std::runtime_error("unexpected end of the compressed stream");
        }
        m_z.next_in = m_input.data();
        m_z.avail_in = static_cast<uInt>(n);
    }

    std::istream& m_in;
    std::vector<std::uint8_t> m_input;
    z_stream m_z{};
    bool m_eof = false;
    bool m_ended = false;
};

// Needs a fresh reader, because the first four decoded bytes are taken as the length.
std::vector<std::uint8_t> ReadPayload(GzipStreamReader& reader) {
    std::array<std::uint8_t, 4> prefix{};
    if (reader.Read(prefix) != prefix.size()) {
        throw std::runtime_error("the length prefix is incomplete");
    }
    const std::int32_t n = GZip::bytesToInt(prefix);
    // The prefix is signed: FF FF FF FF reads as -1 and is refused here, before the cast to
    // std::size_t could turn it into a huge length.
    if (n < 0 || n > GZip::kMaxPayloadBytes) {
        throw std::runtime_error("the declared length " + std::to_string(n) + " is out of range");
    }
    // The declared length is only a claim: memory grows with the bytes that
    // actually arrive, so three bytes declaring 256 MiB cost a few KiB.
    constexpr std::size_t kStep = 1 << 20;
    const auto declared = static_cast<std::size_t>(n);
    std::vector<std::uint8_t> payload;
    payload.reserve(std::min(declared, kStep));
    while (payload.size() < declared) {
        const std::size_t have = payload.size();
        // Grows by at most 1 MiB per round: a declared 2500000 is read as 1048576, 1048576 and
        // 402848 bytes. A declared 0 skips the loop and yields an empty payload.
        payload.resize(have + std::min(kStep, declared - have));
        const std::size_t got =
            reader.Read(std::span<std::uint8_t>(payload.data() + have, payload.size() - have));
        if (have + got != payload.size()) {
            throw std::runtime_error("the payload ends after " + std::to_string(have + got) +
                                     " of its declared " + std::to_string(n) + " bytes");
        }
    }
    // Decode to the end so the trailer's CRC vouches for the payload; bytes
    // beyond the declared length are not part of it.
    std::array<std::uint8_t, 4096> rest{};
    std::size_t extra = 0;
    while (!reader.Ended()) {
        extra += reader.Read(rest);
        // Surplus bytes overwrite each other in `rest` and are only counted; the count stops a
        // stream that goes on expanding.
        if (extra > static_cast<std::size_t>(GZip::kMaxPayloadBytes)) {
            throw std::runtime_error("the decompressed content is too large");
        }
    }
    return payload;
}

// The prefix is kept as ordinary content and not interpreted, so no declared length is compared
// with what arrives.
std::vector<std::uint8_t> ReadWhole(GzipStreamReader& reader) {
    GZip::BufferList list;
    std::array<std::uint8_t, GZip::BufferList::DefaultBufferSize> chunk{};
    // The extra 4 leave room for the prefix in front of a payload of the maximum length.
    constexpr std::size_t kLimit = static_cast<std::size_t>(GZip::kMaxPayloadBytes) + 4;
    while (!reader.Ended()) {
        const std::size_t n = reader.Read(chunk);
        // Nothing is delivered when the last call filled the chunk exactly and only the trailer
        // was left; the loop condition then ends the loop.
        if (n == 0) {
            continue;
        }
        if (list.TotalSize() + n > kLimit) {
            throw std::runtime_error("the decompressed content is too large");
        }
        list.Add(chunk, static_cast<int>(n));
    }
    return list.GetBytes();
}

}  // namespace

void GZip::BufferList::Add(std::span<const std::uint8_t> chunk, int size) {
    // A negative size counts as 0 and one beyond the chunk is cut to it: 1500 for a 1024-byte
    // chunk copies 1024.
    const auto n = static_cast<std::size_t>(std::clamp(size, 0, static_cast<int>(chunk.size())));
    m_list.push_back(
        {std::vector<std::uint8_t>(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(n)),
         static_cast<int>(n)});
    m_total += n;
}

std::vector<std::uint8_t> GZip::BufferList::GetBytes() const {
    std::vector<std::uint8_t> all;
    all.reserve(m_total);
    for (const BufferInfo& info : m_list) {
        all.insert(all.end(), info.buffer.begin(), info.buffer.begin() + info.size);
    }
    return all;
}

std::array<std::uint8_t, 4> GZip::intToBytes(std::int32_t value) {
    // Shifting the unsigned form gives the same bytes for negative values: 1000 (0x3E8) becomes E8
    // 03 00 00, and -1 becomes four FF bytes.
    const auto u = static_cast<std::uint32_t>(value);
    return {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8),
            static_cast<std::uint8_t>(u >> 16), static_cast<std::uint8_t>(u >> 24)};
}

std::int32_t GZip::bytesToInt(std::span<const std::uint8_t> src) {
    if (src.size() < 4) {
        throw std::out_of_range("bytesToInt needs 4 bytes, got " + std::to_string(src.size()));
    }
    // Each byte is widened to 32 unsigned bits first; as a plain int, a top byte of 0x80 or more
    // would overflow when shifted by 24.
    const std::uint32_t u = std::uint32_t{src[0]} | (std::uint32_t{src[1]} << 8) |
                            (std::uint32_t{src[2]} << 16) | (std::uint32_t{src[3]} << 24);
    return static_cast<std::int32_t>(u);
}

std::vector<std::uint8_t> GZip::Compress(std::span<const std::uint8_t> payload) {
    if (payload.size() > static_cast<std::size_t>(INT32_MAX)) {
        throw std::length_error("payload longer than the length prefix can hold");
    }
    const auto prefix = intToBytes(static_cast<std::int32_t>(payload.size()));
    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindowBits, 8,
                     Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2 failed");
    }
    // Releases the deflate state on every way out, the throws below included.
    const std::unique_ptr<z_stream, int (*)(z_streamp)> guard(&z, deflateEnd);
    // The loop below never enlarges the buffer, so it must hold the worst case for prefix and
    // payload together.
    std::vector<std::uint8_t> out(
        deflateBound(&z, static_cast<uLong>(payload.size() + prefix.size())) + 64);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    z.next_in = const_cast<Bytef*>(prefix.data());
    z.avail_in = static_cast<uInt>(prefix.size());
    // The prefix goes in through a deflate call of its own, which saves copying the payload behind
    // it; both still end up in one stream.
    if (deflate(&z, Z_NO_FLUSH) != Z_OK) {
        throw std::runtime_error("deflate failed");
    }
    // zlib counts input in uInt; long payloads go in slices.
    std::size_t fed = 0;
    int rc = Z_OK;
    do {
        // A payload of 2147483647 bytes goes in as 1073741824 and then 1073741823.
        const std::size_t n = std::min<std::size_t>(payload.size() - fed, 1u << 30);
        z.next_in = const_cast<Bytef*>(payload.data() + fed);
        z.avail_in = static_cast<uInt>(n);
        fed += n;
        // Z_FINISH comes with the last slice and makes deflate write the trailer. An empty payload
        // gets it on the first round.
        const int flush = fed == payload.size() ? Z_FINISH : Z_NO_FLUSH;
        rc = deflate(&z, flush);
        // Z_BUF_ERROR counts as failure here, so a full output buffer cannot keep the loop
        // running.
        if (rc != Z_OK && rc != Z_STREAM_END) {
            throw std::runtime_error("deflate failed");
        }
    } while (rc != Z_STREAM_END);
    out.erase(out.begin() + (z.next_out - out.data()), out.end());
    return out;
}

bool GZip::Write(const std::string& _FilePath, std::span<const std::uint8_t> _Value,
                 bool /*_AbsUrl*/) {
    try {
        const std::vector<std::uint8_t> compressed = Compress(_Value);
        return FileUtils::WriteFileAtomically(_FilePath, compressed);
    } catch (const std::exception& e) {
        LogUtils::LogError("[ByteFile.Write] Can't write the " + _FilePath + ":" + e.what());
        return false;
    }
}

std::optional<std::vector<std::uint8_t>> GZip::Read(std::istream& stream, const std::string& what,
                                                    bool useNoGC, std::string* reason) {
    try {
        GzipStreamReader reader(stream);
        return useNoGC ? ReadPayload(reader) : ReadWhole(reader);
    } catch (const std::exception& e) {
        LogUtils::LogError("[ByteFile.Read] Can't read the " + what + ":" + e.what());
        if (reason != nullptr) {
            *reason = e.what();
        }
        return std::nullopt;
    }
}

std::optional<std::vector<std::uint8_t>> GZip::Read(const std::string& _FilePath, bool /*_AbsUrl*/,
                                                    bool useNoGC, std::string* reason) {
    // The reader holds only a reference to the stream, so `in` has to stay alive until the
    // decoding below returns.
    std::unique_ptr<std::istream> in = FileUtils::PlatformLoadFile(_FilePath);
    if (!in) {
        if (reason != nullptr) {
            *reason = "cannot open the file";
        }
        return std::nullopt;
    }
    return Read(*in, _FilePath, useNoGC, reason);
}

}  // namespace Engine::Framework
