/*
 * Collects entries in a sorted map and has Build turn them into one in-memory zip through libzip,
 * never touching the disk. Build adds each entry as a borrowed buffer, lets zip_close do the
 * compression, reads the finished bytes back from the same source and, if asked, puts the encoded
 * prefix in front. Since Build is const and leaves the map alone, it can be called again after
 * further Add calls.
 */
#include "runtime/assets/AssetArchiveWriter.h"

#include <zip.h>

#include <ctime>
#include <stdexcept>

#include "runtime/assets/ArchivePrefix.h"

namespace rt {
namespace {

constexpr int kDeflateLevel = 9;

// The time_t that libzip turns back into 1980-01-01 00:00 (it converts
// through local time, so the value depends on the zone, the entry does not).
std::time_t EntryTime() {
    // tm_year counts from 1900, so 80 means 1980, and tm_mon counts from 0. The -1 in tm_isdst
    // lets mktime work out whether daylight saving applied; a fixed value could shift the hour in
    // some zones.
    std::tm tm{};
    tm.tm_year = 80;
    tm.tm_mon = 0;
    tm.tm_mday = 1;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

std::runtime_error ZipFailure(const char* what, zip_error_t* error) {
    return std::runtime_error(std::string(what) + ": " + zip_error_strerror(error));
}

}  // namespace

void AssetArchiveWriter::Add(std::string name, std::vector<std::uint8_t> bytes) {
    m_entries[std::move(name)] = std::move(bytes);
}

std::vector<std::uint8_t> AssetArchiveWriter::Build(bool withPrefix) const {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (out == nullptr) {
        throw ZipFailure("cannot make the zip buffer", &error);
    }
    // The archive takes over one reference to the source and drops it on close. This second
    // reference keeps the buffer alive so that the result can be read back afterwards.
    zip_source_keep(out);
    zip_t* archive = zip_open_from_source(out, ZIP_TRUNCATE, &error);
    if (archive == nullptr) {
        zip_source_free(out);
        throw ZipFailure("cannot start the zip", &error);
    }
    const std::time_t when = EntryTime();
    for (const auto& [name, bytes] : m_entries) {
        // The last argument 0 means libzip neither frees nor copies the bytes. They are read only
        // during zip_close, so the map entries must stay unchanged until then.
        zip_source_t* data = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        const zip_int64_t index =
            data == nullptr ? -1 : zip_file_add(archive, name.c_str(), data, ZIP_FL_ENC_UTF_8);
        if (index < 0 ||
            zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE,
                                     kDeflateLevel) != 0 ||
            zip_file_set_mtime(archive, static_cast<zip_uint64_t>(index), when, 0) != 0) {
            const std::string reason = zip_strerror(archive);
            // A successful zip_file_add hands the source to the archive, which zip_discard then
            // releases. Only a source that was never added is freed here; otherwise it would be
            // freed twice.
            if (data != nullptr && index < 0) {
                zip_source_free(data);
            }
            zip_discard(archive);
            zip_source_free(out);
            throw std::runtime_error("cannot add " + name + " to the zip: " + reason);
        }
    }
    if (zip_close(archive) != 0) {
        const std::string reason = zip_strerror(archive);
        // A failed zip_close leaves the archive open, so it still has to be discarded.
        zip_discard(archive);
        zip_source_free(out);
        throw std::runtime_error("cannot write the zip: " + reason);
    }
    std::vector<std::uint8_t> payload;
    if (zip_source_open(out) == 0) {
        zip_source_seek(out, 0, SEEK_END);
        const zip_int64_t size = zip_source_tell(out);
        zip_source_seek(out, 0, SEEK_SET);
        payload.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
        const zip_int64_t got =
            payload.empty() ? 0 : zip_source_read(out, payload.data(), payload.size());
        zip_source_close(out);
        if (got != static_cast<zip_int64_t>(payload.size())) {
            zip_source_free(out);
            throw std::runtime_error("cannot read the written zip back");
        }
    }
    zip_source_free(out);
    if (!withPrefix) {
        return payload;
    }
    ArchivePrefix prefix;
    // Length and checksum cover the zip bytes alone, not the prefix itself.
    prefix.payloadLength = payload.size();
    prefix.crc32 = ArchiveCrc32(payload);
    const auto head = EncodeArchivePrefix(prefix);
    std::vector<std::uint8_t> file(head.begin(), head.end());
    file.insert(file.end(), payload.begin(), payload.end());
    return file;
}

}  // namespace rt
