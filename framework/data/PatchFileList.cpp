#include "framework/data/PatchFileList.h"

#include "base/RelativeName.h"

#include <charconv>

namespace Engine::Framework {
namespace {

std::optional<std::uint64_t> ParseSize(std::string_view text) {
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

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
        const std::size_t second = rest.find(SEPARATOR);
        Entry entry{std::string(line.substr(0, first)), std::string(rest.substr(0, second))};
        if (second != std::string_view::npos) {
            const std::string_view sizeField = rest.substr(second + 1);
            entry.size = ParseSize(sizeField.substr(0, sizeField.find(SEPARATOR)));
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::string PatchFileList::Format(const std::vector<Entry>& entries) {
    std::string text;
    for (const Entry& entry : entries) {
        text += entry.relativePath;
        text += SEPARATOR;
        text += entry.version;
        if (entry.size) {
            text += SEPARATOR;
            text += std::to_string(*entry.size);
        }
        text += '\n';
    }
    return text;
}

bool PatchFileList::IsSafeRelativePath(std::string_view path) {
    // The list's own field separator and line ends cannot be in a name; other
    // characters and a "C:" start are plain file names here.
    static constexpr char kListCharacters[] = {SEPARATOR, '\n', '\r'};
    static constexpr rt::RelativeNameRules kRules{
        .refuseControl = false,
        .refuseDriveLetter = false,
        .alsoRefused = std::string_view(kListCharacters, sizeof(kListCharacters)),
    };
    return rt::IsSafeRelativeName(path, kRules);
}

}  // namespace Engine::Framework
