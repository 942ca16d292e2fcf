/*
 * Decodes zip entries straight from a package in memory, with one zlib stream reused for all of
 * them. The constructor turns the central directory into a table indexed by entry position; Open
 * validates one entry and sets the input position, cipher keys and checksum that Read then
 * advances. Read draws its input through TakeInput or directly from the package, and Finish judges
 * size and CRC once no more bytes come. The password must be set before an encrypted entry is
 * opened, and opening another entry abandons the current one.
 */
#include "framework/data/ZipEntryReader.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace Engine::Framework {

namespace {

// Signatures as U32 reads them, low byte first: 0x04034b50 stands in the package as the bytes 50
// 4b 03 04.
constexpr std::uint32_t kEndOfDirectory = 0x06054b50;
constexpr std::uint32_t kDirectoryEntry = 0x02014b50;
constexpr std::uint32_t kLocalHeader = 0x04034b50;
// Sizes of the fixed parts; name, extra field and comment follow them with lengths of their own.
constexpr std::size_t kEndOfDirectorySize = 22;
constexpr std::size_t kDirectoryEntrySize = 46;
constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::size_t kEncryptionHeaderSize = 12;
constexpr std::uint16_t kFlagEncrypted = 0x0001;
constexpr std::uint16_t kFlagDataDescriptor = 0x0008;
constexpr std::uint16_t kFlagStrongEncryption = 0x0040;
constexpr std::uint16_t kStored = 0;
constexpr std::uint16_t kDeflated = 8;

// No bounds check: the caller makes sure that both bytes exist. The bytes 34 12 give 0x1234.
std::uint16_t U16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
// The bytes are widened to unsigned before the shift, since a byte promoted to int could be
// shifted into the sign bit.
std::uint32_t U32(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) |
           (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

}  // namespace

// Defined here to keep zlib out of the header. The ready flag keeps inflateEnd away from a stream
// that was not set up.
struct ZipEntryReader::Inflater {
    z_stream stream{};
    bool ready = false;
    ~Inflater() {
        if (ready) {
            inflateEnd(&stream);
        }
    }
};

ZipEntryReader::ZipEntryReader(std::span<const std::uint8_t> package,
                               const std::vector<std::string>& names)
    : m_package(package), m_inflater(std::make_unique<Inflater>()) {
    ParseDirectory(names);
    // Negative window bits select raw deflate data, which is how zip stores it, without zlib
    // header or trailer. If this fails, Supports refuses every entry, stored ones included.
    if (inflateInit2(&m_inflater->stream, -MAX_WBITS) == Z_OK) {
        m_inflater->ready = true;
    }
}

// Has to be defined where Inflater is complete, or unique_ptr could not delete it.
ZipEntryReader::~ZipEntryReader() = default;

// Each early return leaves m_entries empty, so Supports answers false for every position.
void ZipEntryReader::ParseDirectory(const std::vector<std::string>& names) {
    const auto b = m_package;
    if (b.size() < kEndOfDirectorySize) {
        return;
    }
    // The end record sits in the last 22 + 65535 bytes (its comment).
    std::size_t end = b.size() - kEndOfDirectorySize;
    // A 100000-byte package is searched from 99978 down to 34443; for a small one the limit is 0,
    // so the subtraction cannot wrap. The search starts where a full end record still fits, which
    // keeps the reads at end + 10 and end + 16 in bounds.
    const std::size_t lowest = end > 0xFFFF ? end - 0xFFFF : 0;
    while (U32(b, end) != kEndOfDirectory) {
        if (end == lowest) {
            return;
        }
        --end;
    }
    const std::uint16_t count = U16(b, end + 10);
    const std::uint32_t dirOffset = U32(b, end + 16);
    // Entry i is matched with names[i], so the two counts have to agree before positions mean the
    // same thing on both sides.
    if (count == 0xFFFF || dirOffset == 0xFFFFFFFF || count != names.size()) {
        return;  // zip64 or another numbering: libzip serves every entry
    }
    std::size_t at = dirOffset;
    m_entries.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (at + kDirectoryEntrySize > b.size() || U32(b, at) != kDirectoryEntry) {
            // Damage partway drops the entries parsed so far as well, so a directory is used whole
            // or not at all.
            m_entries.clear();
            return;
        }
        Entry& e = m_entries[i];
        e.flags = U16(b, at + 8);
        e.method = U16(b, at + 10);
        e.dosTime = U16(b, at + 12);
        e.crc = U32(b, at + 16);
        e.compressedSize = U32(b, at + 20);
        e.size = U32(b, at + 24);
        const std::size_t nameLength = U16(b, at + 28);
        const std::size_t extraLength = U16(b, at + 30);
        const std::size_t commentLength = U16(b, at + 32);
        e.localOffset = U32(b, at + 42);
        // An entry with an 8-byte name and no extra field or comment takes 46 + 8 = 54 bytes. The
        // bound on next also covers the name viewed below.
        const std::size_t next =
            at + kDirectoryEntrySize + nameLength + extraLength + commentLength;
        if (next > b.size()) {
            m_entries.clear();
            return;
        }
        const std::string_view name(
            reinterpret_cast<const char*>(b.data() + at + kDirectoryEntrySize), nameLength);
        // A field of all ones means that the real value is in a zip64 extra field, which is not
        // parsed here.
        const bool zip64 =
            e.compressedSize == 0xFFFFFFFF || e.size == 0xFFFFFFFF || e.localOffset == 0xFFFFFFFF;
        const bool method = e.method == kStored || e.method == kDeflated;
        const bool crypto = (e.flags & kFlagStrongEncryption) == 0;
        // An unsupported entry keeps its slot, so the positions after it do not shift.
        e.supported = !zip64 && method && crypto && name == names[i];
        at = next;
    }
}

bool ZipEntryReader::Supports(int position) const {
    return position >= 0 && static_cast<std::size_t>(position) < m_entries.size() &&
           m_entries[static_cast<std::size_t>(position)].supported && m_inflater->ready;
}

// Starts from the fixed initial keys of the traditional PKWARE cipher and mixes in each character.
// Each key uses the new value of the one before it, so the three updates must stay in this order.
void ZipEntryReader::SetPassword(std::string_view password) {
    m_hasPassword = !password.empty();
    m_passwordKeys = {305419896u, 591751049u, 878082192u};
    const z_crc_t* table = get_crc_table();
    for (char c : password) {
        const auto p = static_cast<std::uint8_t>(c);
        auto& k = m_passwordKeys;
        k[0] = table[(k[0] ^ p) & 0xFF] ^ (k[0] >> 8);
        k[1] = (k[1] + (k[0] & 0xFF)) * 134775813u + 1;
        k[2] = table[(k[2] ^ (k[1] >> 24)) & 0xFF] ^ (k[2] >> 8);
    }
}

// The plain byte feeds back into the keys, so every encrypted byte has to pass through here
// exactly once and in order; skipping or repeating one garbles what follows.
std::uint8_t ZipEntryReader::DecryptByte(std::uint8_t c) {
    // With 16 bits the product below is at most 65535 * 65534 = 4294770690, which still fits in 32
    // bits.
    const std::uint32_t temp = (m_keys[2] | 2) & 0xFFFF;
    const auto plain = static_cast<std::uint8_t>(c ^ (((temp * (temp ^ 1)) >> 8) & 0xFF));
    const z_crc_t* table = get_crc_table();
    m_keys[0] = table[(m_keys[0] ^ plain) & 0xFF] ^ (m_keys[0] >> 8);
    m_keys[1] = (m_keys[1] + (m_keys[0] & 0xFF)) * 134775813u + 1;
    m_keys[2] = table[(m_keys[2] ^ (m_keys[1] >> 24)) & 0xFF] ^ (m_keys[2] >> 8);
    return plain;
}

ZipEntryReader::OpenResult ZipEntryReader::Open(int position) {
    // Cleared first, so after a failed Open a Read returns -1 instead of continuing the earlier
    // entry.
    m_open = nullptr;
    if (!Supports(position)) {
        return OpenResult::Damaged;
    }
    const Entry& e = m_entries[static_cast<std::size_t>(position)];
    const auto b = m_package;
    if (e.localOffset + kLocalHeaderSize > b.size() || U32(b, e.localOffset) != kLocalHeader) {
        return OpenResult::Damaged;
    }
    // Uses the lengths in the local header, as its extra field may differ from the one in the
    // directory. A header at 1000 with an 8-byte name and no extra field puts the data at 1038.
    const std::size_t dataAt =
        e.localOffset + kLocalHeaderSize + U16(b, e.localOffset + 26) + U16(b, e.localOffset + 28);
    // The first test keeps the subtraction in the second from wrapping.
    if (dataAt > b.size() || e.compressedSize > b.size() - dataAt) {
        return OpenResult::Damaged;
    }
    m_inputAt = dataAt;
    m_inputLeft = e.compressedSize;
    m_encrypted = (e.flags & kFlagEncrypted) != 0;
    if (m_encrypted) {
        if (m_inputLeft < kEncryptionHeaderSize) {
            return OpenResult::Damaged;
        }
        if (!m_hasPassword) {
            return OpenResult::WrongPassword;
        }
        // Works on a copy, so each entry starts from the state right after the password.
        m_keys = m_passwordKeys;
        std::uint8_t last = 0;
        for (std::size_t i = 0; i < kEncryptionHeaderSize; ++i) {
            last = DecryptByte(b[m_inputAt + i]);
        }
        m_inputAt += kEncryptionHeaderSize;
        m_inputLeft -= kEncryptionHeaderSize;
        // The last header byte repeats the top byte of the CRC, or of the DOS time when a data
        // descriptor follows the data: CRC 0xA1B2C3D4 expects 0xA1. One byte lets about one wrong
        // password in 256 through; the check at the end of the data is there for those.
        const auto check = static_cast<std::uint8_t>(
            (e.flags & kFlagDataDescriptor) != 0 ? e.dosTime >> 8 : e.crc >> 24);
        if (last != check) {
            return OpenResult::WrongPassword;
        }
    }
    if (e.method == kDeflated) {
        // A read that failed or stopped early leaves input of the earlier
        // entry behind; inflateReset keeps it, so it is dropped here.
        z_stream& z = m_inflater->stream;
        z.next_in = Z_NULL;
        z.avail_in = 0;
        if (inflateReset(&z) != Z_OK) {
            return OpenResult::Damaged;
        }
    }
    // Set once all checks have passed. The pointer stays valid because m_entries does not change
    // after the constructor.
    m_open = &e;
    m_produced = 0;
    m_crc = static_cast<std::uint32_t>(crc32(0L, Z_NULL, 0));
    m_ended = false;
    return OpenResult::Opened;
}

// Returns fewer bytes than asked when the payload runs out, and 0 after that. Decryption writes to
// out and leaves the package untouched.
std::size_t ZipEntryReader::TakeInput(std::uint8_t* out, std::size_t size) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size, m_inputLeft));
    const std::uint8_t* from = m_package.data() + m_inputAt;
    if (m_encrypted) {
        for (std::size_t i = 0; i < n; ++i) {
            out[i] = DecryptByte(from[i]);
        }
    } else {
        std::memcpy(out, from, n);
    }
    m_inputAt += n;
    m_inputLeft -= n;
    return n;
}

// The verdict comes with the call that yields no bytes, so a caller must read until 0 or -1. A
// 100-byte entry read in steps of 64 gives 64, 36, then 0 if size and CRC match.
std::int64_t ZipEntryReader::Finish(std::int64_t produced) {
    if (produced > 0) {
        return produced;
    }
    // At the end: the whole entry must have arrived with its CRC.
    m_ended = true;
    return m_produced == m_open->size && m_crc == m_open->crc ? 0 : -1;
}

std::int64_t ZipEntryReader::Read(std::uint8_t* out, std::size_t size) {
    if (m_open == nullptr) {
        return -1;
    }
    // After the end, further calls repeat the verdict. A zero-sized read before it returns 0
    // without judging anything.
    if (m_ended || size == 0) {
        return m_ended ? Finish(0) : 0;
    }
    std::size_t produced = 0;
    if (m_open->method == kStored) {
        produced = TakeInput(out, size);
    } else {
        z_stream& z = m_inflater->stream;
        z.next_out = out;
        z.avail_out = static_cast<uInt>(std::min<std::size_t>(size, 1u << 30));
        while (z.avail_out > 0) {
            // Refills after zlib has used up the previous input; an earlier refill would overwrite
            // scratch bytes it still needs.
            if (z.avail_in == 0 && m_inputLeft > 0) {
                if (m_encrypted) {
                    z.avail_in = static_cast<uInt>(TakeInput(m_scratch.data(), m_scratch.size()));
                    z.next_in = m_scratch.data();
                } else {
                    const auto n =
                        static_cast<uInt>(std::min<std::uint64_t>(m_inputLeft, 1u << 30));
                    // Plain input is lent to zlib without a copy. The cast is needed where next_in
                    // is not declared const; inflate does not write through it. Input beyond 2^30
                    // bytes follows in a later turn, as avail_in is a uInt.
                    z.next_in = const_cast<Bytef*>(m_package.data() + m_inputAt);
                    z.avail_in = n;
                    m_inputAt += n;
                    m_inputLeft -= n;
                }
            }
            const int rc = inflate(&z, Z_NO_FLUSH);
            if (rc == Z_STREAM_END) {
                break;
            }
            // Input that ends before the deflate stream does leaves inflate without progress, and
            // it reports Z_BUF_ERROR. Dropping m_open makes later reads fail too.
            if (rc != Z_OK ||
                (z.avail_in == 0 && m_inputLeft == 0 && z.avail_out > 0 && rc == Z_BUF_ERROR)) {
                m_open = nullptr;
                return -1;
            }
        }
        produced = static_cast<std::size_t>(z.next_out - out);
    }
    m_crc = static_cast<std::uint32_t>(crc32(m_crc, out, static_cast<uInt>(produced)));
    m_produced += produced;
    // Stops an entry that yields more than its directory size right away, without waiting for the
    // end.
    if (m_produced > m_open->size) {
        m_open = nullptr;
        return -1;
    }
    return Finish(static_cast<std::int64_t>(produced));
}

}  // namespace Engine::Framework
