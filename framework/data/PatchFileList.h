// PatchFileList: the patch file list "patchfiles.txt" that every patch
// carries at the root of the unpack folder, naming each file a patch
// delivered and the version of the patch that last delivered it. Each patch
// carries the whole (cumulative) list.
//
// Text form: UTF-8, one line per file, "relative/path|X.Y.Z" ending in "\n";
// "/" between folders. Readers skip lines with fewer than two fields and
// ignore fields after the second; a "\r" before the "\n" is dropped.
//
// Thread rule: stateless; any thread.
#pragma once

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
        bool operator==(const Entry&) const = default;
    };

    // The entries in file order.
    static std::vector<Entry> Parse(std::string_view text);
    // One line per entry, in the given order.
    static std::string Format(const std::vector<Entry>& entries);

    // True for a relative path that stays inside its folder and fits a line:
    // not empty, no leading "/", no "\", no empty, "." or ".." segment, no
    // separator, line break or NUL.
    static bool IsSafeRelativePath(std::string_view path);
};

}  // namespace Engine::Framework
