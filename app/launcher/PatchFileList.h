// The patch file list "patchfiles.txt" at the root of the unpack folder:
// UTF-8, one "relative/path|X.Y.Z" line per file a patch delivered ("\n"
// line ends, "/" separators; a "\r" before the "\n" is tolerated). Every
// patch carries the cumulative list. Further fields are ignored; a line with
// fewer than two fields, or whose version is not canonical (VersionJson.h), is skipped
// (the latter with a log line).
//
// Thread rule: any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct PatchFileListLine {
    std::string relativePath;  // field 0, as written
    std::string fileVersion;   // field 1
};

std::vector<PatchFileListLine> ReadPatchFileList(std::string_view text);
