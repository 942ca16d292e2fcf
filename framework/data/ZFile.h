// ZFile: one file read from a package (ZFileBundle) into memory, as a pooled
// record; DataBuffer: a pooled 256 KiB chunk used to gather larger files.
//
// Files up to STATIC_READ_BUFFER_SIZE bytes are read into one shared 5 MiB
// buffer, so the bytes a ZFile shows are valid only until the next entry is
// read from any package: consumers copy or parse them first. Larger files
// are gathered in pooled DataBuffers and copied once into an array of their
// exact size, which the record owns. A read either delivers the whole entry
// or nothing: a short or failed read makes Create return null.
//
// Ownership: Create hands out a record from the "ZFilePool" pool; give it
// back with Store. The record points at its package, which must outlive it.
// Thread rule: main thread only (one shared buffer for all packages).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/util/ObjectPool.h"

namespace Engine::Framework {

class ZFileBundle;

// The bytes of one open entry, read in order.
class ZFileSource {
public:
    virtual ~ZFileSource() = default;
    // Up to `size` bytes; 0 at the end; -1 on an error (damaged data, a
    // wrong password, a size or CRC mismatch).
    virtual std::int64_t Read(std::uint8_t* out, std::size_t size) = 0;
    // Why the last read failed, for the log.
    virtual std::string Error() const = 0;
};

class DataBuffer {
public:
    static constexpr std::size_t BUFFER_SIZE = 262144;

    DataBuffer() : buffer(BUFFER_SIZE) {}
    static std::unique_ptr<DataBuffer> GetPooled();
    static void Store(std::unique_ptr<DataBuffer> dataBuffer);
    void Dispose() { buffer.clear(); }

    std::vector<std::uint8_t> buffer;
};

class ZFile {
public:
    static constexpr std::size_t STATIC_READ_BUFFER_SIZE = 5242880;
    // 5 MiB plus this many 256 KiB chunks is the largest file read.
    static constexpr int kMaxExtraBuffers = 399;
    // The largest entry a read delivers: one that fills every chunk counts
    // as too large, as the reader cannot tell it from a longer one.
    static constexpr std::size_t kMaxFileSize =
        STATIC_READ_BUFFER_SIZE +
        static_cast<std::size_t>(kMaxExtraBuffers) * DataBuffer::BUFFER_SIZE - 1;

    // Null when `creator` is null, `entryIndex` is -1 or `stream` is null
    // (nothing is taken from the pool then), or when the entry cannot be read
    // in full (logged).
    static std::unique_ptr<ZFile> Create(std::string_view name, ZFileBundle* creator,
                                         int entryIndex, ZFileSource* stream);
    static void Store(std::unique_ptr<ZFile> zFile);

    const std::string& Name() const { return m_name; }
    ZFileBundle* Package() const { return m_pkg; }
    int EntryIndex() const { return m_entryIndex; }
    bool Loaded() const { return m_buffer != nullptr; }
    // The file's bytes (empty when not loaded).
    std::span<const std::uint8_t> Bytes() const;
    int NumBytesToRead() const { return m_numBytesToRead; }
    // Moves bytes the record owns (files above the shared buffer's size)
    // into `into`; false, nothing moved, when they live in the shared buffer.
    bool TakeOwnedBytes(std::vector<std::uint8_t>& into);
    // Asks the package to read the entry again when not loaded.
    void Load();
    // Reads `stream` into the record when `caller` is its package. False
    // (record unloaded) when the entry cannot be read in full.
    bool SetBuffer(ZFileSource* stream, const ZFileBundle* caller);
    void Dispose();

private:
    bool StreamToBuffer(ZFileSource& stream);

    std::string m_name;
    ZFileBundle* m_pkg = nullptr;  // not owned; outlives the record
    int m_entryIndex = -1;
    const std::uint8_t* m_buffer = nullptr;  // the shared buffer or m_ownBuffer
    std::vector<std::uint8_t> m_ownBuffer;   // files above the shared buffer's size
    int m_numBytesToRead = -1;
};

}  // namespace Engine::Framework
