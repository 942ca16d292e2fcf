/*
 * Reads machine facts through a shell command or /proc/meminfo, giving an empty string or -1 when
 * the source yields nothing.
 */
#include "tests/support/HostFacts.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace vesk::test {

std::string CommandOutput(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return output;
    }
    std::array<char, 4096> buffer{};
    std::size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        output.append(buffer.data(), n);
    }
    pclose(pipe);
    // Shell tools end their output with a line feed: "8\n" becomes "8", and output made only of
    // line ends becomes empty.
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) {
        output.pop_back();
    }
    return output;
}

std::int64_t MemInfoKb(const std::string& key) {
    std::ifstream in("/proc/meminfo");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string name;
        std::int64_t kb = -1;
        fields >> name >> kb;
        // The extracted word keeps its colon, so the key MemFree matches "MemFree:" and not a
        // longer name.
        if (name == key + ":") {
            return kb;
        }
    }
    return -1;
}

int OnlineProcessors() {
    return std::atoi(CommandOutput("getconf _NPROCESSORS_ONLN").c_str());
}

}  // namespace vesk::test
