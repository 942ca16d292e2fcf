// GZip: whole-file gzip compression with a length prefix inside the
// compressed stream (the framing of the game's compressed data files).
//
// File format: one gzip stream (RFC 1952) whose decompressed content is a
// 4-byte little-endian signed payload length N followed by the N payload
// bytes. Write puts the file in place atomically (written beside the target,
// synced and renamed over it), so a crash leaves the old file or the new one.
// Read bounds every length by kMaxPayloadBytes, reads until the stream ends
// and checks its CRC, so a damaged or truncated file fails instead of
// yielding zero-padded bytes.
//
// Failures are logged through LogUtils and reported by false or nullopt.
// Stateless; any thread, except Read of a "://" path (main thread, see
// FileUtils::WWWLoadFile).
#pragma once

#include <array>
#include <cstdint>
#include <istream>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Engine::Framework {

class GZip {
public:
    // The longest payload Read accepts (and so the longest decompressed
    // content): larger declared lengths are treated as damage, so a hostile
    // prefix or a compression bomb cannot make us allocate without bound.
    static constexpr std::int32_t kMaxPayloadBytes = 256 * 1024 * 1024;

    // Chunks collected while a stream is read in DefaultBufferSize pieces.
    class BufferList {
    public:
        static constexpr int DefaultBufferSize = 1024;
        struct BufferInfo {
            std::vector<std::uint8_t> buffer;
            int size = 0;  // valid bytes at the start of `buffer`
        };
        // Copies the first `size` bytes of `chunk`.
        void Add(std::span<const std::uint8_t> chunk, int size);
        // The valid bytes of every record, in insertion order.
        std::vector<std::uint8_t> GetBytes() const;
        std::size_t TotalSize() const { return m_total; }

    private:
        std::vector<BufferInfo> m_list;
        std::size_t m_total = 0;
    };

    // Writes the length-prefixed gzip file. `_AbsUrl` is not used.
    [[nodiscard]] static bool Write(const std::string& _FilePath,
                                    std::span<const std::uint8_t> _Value, bool _AbsUrl);
    // With useNoGC: the N payload bytes. Without: the whole decompressed
    // content, the 4-byte prefix included. nullopt when the file is missing,
    // damaged, truncated or declares more than kMaxPayloadBytes (logged,
    // and the check that failed put into *reason when given). Memory grows
    // with the bytes decoded, never by the declared length alone.
    // `_AbsUrl` is not used.
    static std::optional<std::vector<std::uint8_t>> Read(const std::string& _FilePath, bool _AbsUrl,
                                                         bool useNoGC,
                                                         std::string* reason = nullptr);
    // Read's decoding on an open stream; `what` names it in the log line.
    static std::optional<std::vector<std::uint8_t>> Read(std::istream& stream,
                                                         const std::string& what, bool useNoGC,
                                                         std::string* reason = nullptr);

    // The compressed form alone (no file), as Write stores it.
    static std::vector<std::uint8_t> Compress(std::span<const std::uint8_t> payload);

    static std::array<std::uint8_t, 4> intToBytes(std::int32_t value);
    // The little-endian value of the first 4 bytes. Throws std::out_of_range
    // for fewer than 4 bytes.
    static std::int32_t bytesToInt(std::span<const std::uint8_t> src);
};

}  // namespace Engine::Framework
