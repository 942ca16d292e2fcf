#include "runtime/assets/ContentName.h"

#include <algorithm>

namespace rt {

bool IsSafeContentName(std::string_view name) {
    if (name.empty() || name.front() == '/') {
        return false;
    }
    if (name.size() >= 2 && name[1] == ':') {
        return false;  // a drive letter
    }
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\\' || u < 0x20 || u == 0x7f) {
            return false;  // NUL, control characters, the other separator
        }
    }
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find('/', start), name.size());
        const std::string_view segment = name.substr(start, end - start);
        if (segment.empty() || segment == "." || segment == "..") {
            return false;
        }
        start = end + 1;
    }
    return true;
}

}  // namespace rt
