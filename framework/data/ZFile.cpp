/*
 * Reads one package entry from a ZFileSource into memory and hands it out as a pooled record.
 * Create and SetBuffer both end in StreamToBuffer, which first fills the one shared buffer and
 * goes on in pooled chunks only when that buffer is full; chunked data is then joined in an array
 * the record owns. A record in the shared buffer loses its bytes to the next read, so copy or
 * parse them before another entry is loaded. Store clears a record and puts it back in its pool.
 */
#include "framework/data/ZFile.h"

#include <algorithm>
#include <cstring>

#include "framework/data/ZFileBundle.h"
#include "framework/util/LogUtils.h"

namespace Engine::Framework {

namespace {

ObjectPool<ZFile>& ZFilePool() {
    return ObjectPool<ZFile>::CreatePool("ZFilePool", 8, true);
}

ObjectPool<DataBuffer>& DataBufferPool() {
    return ObjectPool<DataBuffer>::CreatePool("DataBufferPool", 8, true);
}

std::vector<std::uint8_t>& SharedReadBuffer() {
    static std::vector<std::uint8_t> buffer(ZFile::STATIC_READ_BUFFER_SIZE);
    return buffer;
}

// Reads until `size` bytes arrived or the data ended; -1 on a read error
// (a CRC mismatch, a wrong password, damaged data).
std::int64_t ReadFully(ZFileSource& stream, std::uint8_t* into, std::size_t size) {
    std::size_t filled = 0;
    // A source may deliver less than asked, so reading goes on until it gives 0. A result below
    // `size` thus means the data ended, which StreamToBuffer relies on.
    while (filled < size) {
        const std::int64_t n = stream.Read(into + filled, size - filled);
        if (n < 0) {
            return -1;
        }
        if (n == 0) {
            break;
        }
        filled += static_cast<std::size_t>(n);
    }
    return static_cast<std::int64_t>(filled);
}

}  // namespace

std::unique_ptr<DataBuffer> DataBuffer::GetPooled() {
    std::unique_ptr<DataBuffer> b = DataBufferPool().New();
    if (b->buffer.size() != BUFFER_SIZE) {
        b->buffer.resize(BUFFER_SIZE);  // a disposed buffer back in service
    }
    return b;
}

void DataBuffer::Store(std::unique_ptr<DataBuffer> dataBuffer) {
    DataBufferPool().Store(std::move(dataBuffer));
}

std::unique_ptr<ZFile> ZFile::Create(std::string_view name, ZFileBundle* creator, int entryIndex,
                                     ZFileSource* stream) {
    if (creator == nullptr || entryIndex == -1 || stream == nullptr) {
        return nullptr;
    }
    std::unique_ptr<ZFile> file = ZFilePool().New();
    file->m_name.assign(name);
    file->m_pkg = creator;
    file->m_entryIndex = entryIndex;
    if (!file->StreamToBuffer(*stream)) {
        Store(std::move(file));
        return nullptr;
    }
    return file;
}

void ZFile::Store(std::unique_ptr<ZFile> zFile) {
    if (zFile) {
        zFile->Dispose();
        ZFilePool().Store(std::move(zFile));
    }
}

std::span<const std::uint8_t> ZFile::Bytes() const {
    // An empty file is loaded with 0 bytes, so ask Loaded(), not the span, whether a read worked.
    if (m_buffer == nullptr || m_numBytesToRead <= 0) {
        return {};
    }
    return {m_buffer, static_cast<std::size_t>(m_numBytesToRead)};
}

bool ZFile::TakeOwnedBytes(std::vector<std::uint8_t>& into) {
    // The pointer decides, not whether m_ownBuffer is empty: a record read again with a smaller
    // file shows the shared buffer while m_ownBuffer may still hold the earlier bytes.
    if (m_buffer == nullptr || m_buffer != m_ownBuffer.data()) {
        return false;
    }
    // Swapping hands the array over without a copy; the record is then unloaded, and Load can read
    // it again from the package.
    into.swap(m_ownBuffer);
    m_ownBuffer.clear();
    m_buffer = nullptr;
    m_numBytesToRead = -1;
    return true;
}

void ZFile::Load() {
    if (!Loaded() && m_pkg != nullptr) {
        (void)m_pkg->LoadZFile(*this);
    }
}

bool ZFile::SetBuffer(ZFileSource* stream, const ZFileBundle* caller) {
    if (caller == nullptr || caller != m_pkg || stream == nullptr) {
        return false;
    }
    return StreamToBuffer(*stream);
}

void ZFile::Dispose() {
    m_name.clear();
    m_pkg = nullptr;
    m_entryIndex = -1;
    m_buffer = nullptr;
    m_ownBuffer.clear();
    m_ownBuffer.shrink_to_fit();
    m_numBytesToRead = -1;
}

bool ZFile::StreamToBuffer(ZFileSource& stream) {
    m_buffer = nullptr;
    m_numBytesToRead = -1;
    std::vector<std::uint8_t>& shared = SharedReadBuffer();
    const std::int64_t first = ReadFully(stream, shared.data(), shared.size());
    if (first < 0) {
        LogUtils::LogError("ZFile read failed: " + m_name + ": " + stream.Error());
        return false;
    }
    std::size_t total = static_cast<std::size_t>(first);
    // Strictly less, because a full buffer cannot tell whether more follows: a file of exactly
    // 5,242,880 bytes takes the chunk path, gets 0 from its first chunk read and ends up in
    // m_ownBuffer.
    if (total < shared.size()) {
        m_buffer = shared.data();
        m_numBytesToRead = static_cast<int>(total);
        return true;
    }
    // The shared buffer is full: gather the rest in pooled chunks.
    std::vector<std::unique_ptr<DataBuffer>> chunks;
    chunks.reserve(13);
    std::vector<std::size_t> sizes;
    sizes.reserve(13);
    bool ended = false;
    bool failed = false;
    // For 6,000,000 bytes, 757,120 remain after the shared buffer: two full chunks, then 232,832
    // bytes in a third, whose short count sets `ended`.
    for (int i = 0; i < kMaxExtraBuffers && !ended && !failed; ++i) {
        std::unique_ptr<DataBuffer> chunk = DataBuffer::GetPooled();
        const std::int64_t n = ReadFully(stream, chunk->buffer.data(), DataBuffer::BUFFER_SIZE);
        if (n < 0) {
            failed = true;
        } else if (n > 0) {
            total += static_cast<std::size_t>(n);
            sizes.push_back(static_cast<std::size_t>(n));
            chunks.push_back(std::move(chunk));
            ended = static_cast<std::size_t>(n) < DataBuffer::BUFFER_SIZE;
            continue;
        } else {
            ended = true;
        }
        DataBuffer::Store(std::move(chunk));
    }
    // All 399 chunks came back full, 109,838,336 bytes with the shared buffer, and the end was not
    // seen, so the file is refused even if it stopped exactly there.
    if (!ended && !failed) {
        LogUtils::LogError("one single file's size more then 100M???");
    } else if (failed) {
        LogUtils::LogError("ZFile read failed: " + m_name + ": " + stream.Error());
    } else {
        m_ownBuffer.resize(total);
        std::memcpy(m_ownBuffer.data(), shared.data(), shared.size());
        std::size_t at = shared.size();
        for (std::size_t i = 0; i < chunks.size(); ++i) {
            std::memcpy(m_ownBuffer.data() + at, chunks[i]->buffer.data(), sizes[i]);
            at += sizes[i];
        }
        m_buffer = m_ownBuffer.data();
        m_numBytesToRead = static_cast<int>(total);
    }
    for (auto& chunk : chunks) {
        DataBuffer::Store(std::move(chunk));
    }
    return m_buffer != nullptr;
}

}  // namespace Engine::Framework
