/*
 * Reads one stop request from the environment when a stop point is first passed, then counts the
 * passes of the point it names and sends the process SIGKILL at the requested pass.
 */
#include "runtime/TestStopPoint.h"

#if defined(VESK_CONFIG_TEST)

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <cstdlib>
#include <string>

namespace rt {
namespace {

struct StopRequest {
    std::string name;
    long long passes = 1;  // stop at this pass of the point
};

StopRequest ReadRequest() {
    const char* value = std::getenv("VESK_STOP_AT");
    if (value == nullptr || *value == '\0') {
        return {};
    }
    const std::string_view text(value);
    // The last '@' splits the text, so "a@b@3" means pass 3 of the point "a@b".
    const std::size_t at = text.rfind('@');
    if (at == std::string_view::npos) {
        return {std::string(text), 1};
    }
    long long passes = 0;
    const std::string_view count = text.substr(at + 1);
    const auto [end, ec] = std::from_chars(count.data(), count.data() + count.size(), passes);
    // The whole rest must be a number: "save@2x" stops at 'x' and "save@" has no digits, so both
    // are rejected.
    if (ec != std::errc() || end != count.data() + count.size() || passes < 1) {
        return {};  // a malformed request stops nowhere
    }
    return {std::string(text.substr(0, at)), passes};
}

}  // namespace

void StopPoint(std::string_view name) {
    static const StopRequest request = ReadRequest();
    static std::atomic<long long> passed{0};
    if (request.name.empty() || name != request.name) {
        return;
    }
    // fetch_add returns the count before this pass, so just one thread sees the requested number
    // even when several pass at once.
    if (passed.fetch_add(1) + 1 == request.passes) {
        ::kill(::getpid(), SIGKILL);
        ::_exit(137);  // not reached: SIGKILL cannot be caught
    }
}

}  // namespace rt

#endif
