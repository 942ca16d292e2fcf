/*
 * Walks the text as views and copies path and version into owned strings for the lines it keeps,
 * so the result does not depend on the lifetime of `text`.
 */
#include "app/launcher/PatchFileList.h"

#include "app/launcher/LauncherController.h"
#include "app/launcher/VersionJson.h"
#include "framework/util/LogUtils.h"

std::vector<PatchFileListLine> ReadPatchFileList(std::string_view text) {
    constexpr std::string_view separator = LauncherController::PATCH_FILE_LIST_SEPARATOR;
    std::vector<PatchFileListLine> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // The last line may lack its "\n": end becomes the text size, and start, one past it, ends
        // the loop.
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        const std::size_t first = line.find(separator);
        if (first == std::string_view::npos) {
            continue;
        }
        const std::string_view path = line.substr(0, first);
        std::string_view version = line.substr(first + separator.size());
        // "a/b.bin|1.2.3|x" splits at index 7, leaving "1.2.3|x", which is cut to "1.2.3" here.
        // The version check needs this cut, or a further field would make the line look bad.
        if (const std::size_t second = version.find(separator); second != std::string_view::npos) {
            version = version.substr(0, second);
        }
        if (!IsCanonicalVersion(version)) {
            Engine::Framework::LogUtils::LogError(
                "Launcher: patch file list line with a bad version "
                "skipped: " +
                std::string(line));
            continue;
        }
        lines.push_back(PatchFileListLine{std::string(path), std::string(version)});
    }
    return lines;
}
