#include "framework/data/PatchFileList.h"

namespace Engine::Framework {

std::vector<PatchFileList::Entry> PatchFileList::Parse(std::string_view text) {
    std::vector<Entry> entries;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        const std::size_t first = line.find(SEPARATOR);
        if (first == std::string_view::npos) {
            continue;
        }
        const std::string_view rest = line.substr(first + 1);
        entries.push_back({std::string(line.substr(0, first)),
                           std::string(rest.substr(0, rest.find(SEPARATOR)))});
    }
    return entries;
}

std::string PatchFileList::Format(const std::vector<Entry>& entries) {
    std::string text;
    for (const Entry& entry : entries) {
        text += entry.relativePath;
        text += SEPARATOR;
        text += entry.version;
        text += '\n';
    }
    return text;
}

bool PatchFileList::IsSafeRelativePath(std::string_view path) {
    if (path.empty() || path.front() == '/') {
        return false;
    }
    for (const char c : path) {
        if (c == '\\' || c == SEPARATOR || c == '\n' || c == '\r' || c == '\0') {
            return false;
        }
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = path.find('/', start);
        const std::string_view segment = path.substr(start, slash - start);
        if (segment.empty() || segment == "." || segment == "..") {
            return false;
        }
        if (slash == std::string_view::npos) {
            return true;
        }
        start = slash + 1;
    }
}

}  // namespace Engine::Framework
