/*
 * Formats the calling thread's stack, at most 32 frames, one per line; the text is empty when the
 * symbols cannot be had.
 */
#include "base/StackTrace.h"

#include <execinfo.h>

#include <cstdlib>
#include <memory>

namespace rt {

std::string CurrentStackTrace(int skipFrames) {
    constexpr int kMaxFrames = 32;
    void* frames[kMaxFrames];
    const int count = backtrace(frames, kMaxFrames);
    // backtrace_symbols returns one malloc'd block holding the strings too, so a single free
    // releases everything.
    std::unique_ptr<char*, decltype(&std::free)> symbols(backtrace_symbols(frames, count),
                                                         &std::free);
    std::string text;
    if (!symbols) {
        return text;
    }
    for (int i = skipFrames; i < count; ++i) {
        if (!text.empty()) {
            text += '\n';
        }
        text += "  at ";
        text += symbols.get()[i];
    }
    return text;
}

}  // namespace rt
