// PatchFileList: the patch file list "patchfiles.txt" that every patch
// carries at the root of the unpack folder, naming each file a patch
// delivered and the version of the patch that last delivered it. Each patch
// carries the whole (cumulative) list.
//
// Text form: UTF-8, one line per file, "relative/path|X.Y.Z" ending in "\n";
// "/" between folders. Readers skip lines with fewer than two fields and
// ignore fields after the second; a "\r" before the "\n" is dropped. The
// launcher adds a third field to the list it installs, the file's size in
// bytes ("relative/path|X.Y.Z|123"), so that a truncated file is noticed;
// readers of two fields read such a list unchanged.
//
// Thread rule: stateless; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine::Framework {

class PatchFileList {
public:
    static constexpr const char* FILE_NAME = "patchfiles.txt";
    static constexpr char SEPARATOR = '|';

    struct Entry {
        std::string relativePath;
        std::string version;
        std::optional<std::uint64_t> size;  // known for the files the launcher installed
        bool operator==(const Entry&) const = default;
    };

    // The entries in file order; a third field that is not a decimal byte
    // count leaves the size unknown.
    static std::vector<Entry> Parse(std::string_view text);
    // One line per entry, in the given order; the size as a third field when known.
    static std::string Format(const std::vector<Entry>& entries);

    // True for a relative path that stays inside its folder and fits a line:
    // not empty, no leading "/", no "\", no empty, "." or ".." segment, no
    // separator, line break or NUL.
    static bool IsSafeRelativePath(std::string_view path);
};

}  // namespace Engine::Framework
