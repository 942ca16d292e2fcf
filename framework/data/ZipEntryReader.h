// ZipEntryReader: reads entries of a zip package held in memory without
// allocating, for the packaged-file hot path.
//
// libzip allocates a file handle and a decompression state on every open of
// an entry; this reader parses the central directory once, keeps one zlib
// stream and one decryption scratch buffer, and serves stored and deflated
// entries, plain or with traditional PKWARE encryption, straight from the
// package bytes. Anything else (zip64, AES encryption, other methods, a
// directory libzip numbers differently) is left to libzip: Supports() is
// false for such an entry. Every read checks the entry's size and CRC-32 at
// its end, so damaged data or a wrong password fails the read.
//
// Ownership: borrows the package bytes, which must outlive it. Thread rule:
// one thread at a time; one entry is open at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Engine::Framework {

class ZipEntryReader {
public:
    // `names` are the entry names as libzip numbers them; entries whose
    // central-directory name differs are not supported.
    ZipEntryReader(std::span<const std::uint8_t> package, const std::vector<std::string>& names);
    ~ZipEntryReader();
    ZipEntryReader(const ZipEntryReader&) = delete;
    ZipEntryReader& operator=(const ZipEntryReader&) = delete;

    [[nodiscard]] bool Supports(int position) const;
    // Derives the decryption keys from the package password (empty: none).
    // Only the derived keys are kept, so the caller may wipe the text.
    void SetPassword(std::string_view password);
    enum class OpenResult { Opened, WrongPassword, Damaged };
    // Opens the entry for reading. Damaged when unsupported or the local
    // header is damaged; WrongPassword when the entry is encrypted and no
    // password or another one was set.
    [[nodiscard]] OpenResult Open(int position);
    // Reads up to `size` bytes (fewer only at the end); 0 at the end, -1 on
    // damaged data or a size or CRC mismatch found at the end.
    std::int64_t Read(std::uint8_t* out, std::size_t size);

private:
    struct Entry {
        std::uint16_t flags = 0;
        std::uint16_t method = 0;
        std::uint16_t dosTime = 0;
        std::uint32_t crc = 0;
        std::uint64_t compressedSize = 0;
        std::uint64_t size = 0;
        std::uint64_t localOffset = 0;
        bool supported = false;
    };
    struct Inflater;

    void ParseDirectory(const std::vector<std::string>& names);
    std::uint8_t DecryptByte(std::uint8_t c);
    // Takes up to `size` payload bytes (decrypted when needed) into `out`.
    std::size_t TakeInput(std::uint8_t* out, std::size_t size);
    std::int64_t Finish(std::int64_t produced);

    std::span<const std::uint8_t> m_package;
    std::vector<Entry> m_entries;
    std::unique_ptr<Inflater> m_inflater;
    std::array<std::uint8_t, 16384> m_scratch{};  // decrypted compressed input
    // The open entry.
    const Entry* m_open = nullptr;
    std::uint64_t m_inputLeft = 0;  // payload bytes not yet taken
    std::size_t m_inputAt = 0;      // offset of the next payload byte in m_package
    std::uint64_t m_produced = 0;
    std::uint32_t m_crc = 0;
    bool m_encrypted = false;
    bool m_ended = false;
    std::array<std::uint32_t, 3> m_keys{};          // the open entry's cipher state
    std::array<std::uint32_t, 3> m_passwordKeys{};  // the state after the password
    bool m_hasPassword = false;
};

}  // namespace Engine::Framework
