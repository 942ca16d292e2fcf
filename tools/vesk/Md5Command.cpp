// vesk md5 FILE...: the MD5 of each file, one line each in md5sum's form
// ("<hex>  <name>"). Files are hashed in parallel; lines keep argument order.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <memory>
#include <vector>

#include "base/Digest.h"
#include "base/ParallelFor.h"
#include "base/UniqueFd.h"
#include "tools/vesk/Commands.h"
#include "tools/vesk/ToolSupport.h"

namespace vesk::tool {

namespace {

constexpr std::size_t kReadChunk = 1 << 20;  // bytes per read: large reads keep the disk streaming

struct Md5Result {
    std::string hex;    // empty on failure
    std::string error;  // the reason, when hex is empty
};

// `buffer` is the worker's own, reused from file to file.
Md5Result HashFile(const std::string& path, std::vector<char>& buffer) {
    rt::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        return {{}, std::strerror(errno)};
    }
    ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    rt::Md5 md5;
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return {{}, std::strerror(errno)};
        }
        if (n == 0) {
            break;
        }
        md5.Update(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
    }
    auto digest = md5.Finish();
    if (!digest.ok()) {
        return {{}, digest.status().message()};
    }
    return {rt::HexLower(digest.value()), {}};
}

int HashAll(const std::vector<std::string>& files) {
    std::vector<Md5Result> results(files.size());
    const std::size_t workers = rt::WorkerCount(files.size());
    std::vector<std::vector<char>> buffers(workers);
    rt::ParallelFor(workers, files.size(), [&](std::size_t worker, std::size_t i) {
        std::vector<char>& buffer = buffers[worker];
        if (buffer.empty()) {
            buffer.resize(kReadChunk);
        }
        results[i] = HashFile(files[i], buffer);
    });
    int exitCode = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (results[i].hex.empty()) {
            std::cerr << "vesk md5: " << files[i] << ": " << results[i].error << "\n";
            exitCode = 1;
        } else {
            std::cout << results[i].hex << "  " << files[i] << "\n";
        }
    }
    return exitCode;
}

}  // namespace

void RegisterMd5Command(CLI::App& app, int& exitCode) {
    CLI::App* command = app.add_subcommand("md5", "Print the MD5 of each file, as md5sum does");
    auto files = std::make_shared<std::vector<std::string>>();
    command->add_option("FILE", *files, "Files to hash")->required();
    command->callback(
        [files, &exitCode] { RunReporting("md5", exitCode, [&] { return HashAll(*files); }); });
}

}  // namespace vesk::tool
