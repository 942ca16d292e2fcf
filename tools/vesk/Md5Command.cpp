// vesk md5 FILE...: the MD5 of each file, one line each in md5sum's form
// ("<hex>  <name>"). Files are hashed in parallel; lines keep argument order.
#include <fcntl.h>
#include <openssl/evp.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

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

Md5Result HashFile(const std::string& path) {
    rt::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        return {{}, std::strerror(errno)};
    }
    ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1) {
        return {{}, "MD5 is not available"};
    }
    std::vector<unsigned char> buffer(kReadChunk);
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
        EVP_DigestUpdate(ctx.get(), buffer.data(), static_cast<std::size_t>(n));
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(ctx.get(), digest, &length);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex.push_back(kHex[digest[i] >> 4]);
        hex.push_back(kHex[digest[i] & 0xF]);
    }
    return {hex, {}};
}

// The cores this process may run on (honours taskset and CPU limits).
std::size_t UsableCores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        return static_cast<std::size_t>(std::max(1, CPU_COUNT(&set)));
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

int HashAll(const std::vector<std::string>& files) {
    std::vector<Md5Result> results(files.size());
    std::atomic<std::size_t> next{0};
    const std::size_t workers =
        std::max<std::size_t>(1, std::min<std::size_t>(files.size(), UsableCores()));
    std::vector<std::thread> threads;
    for (std::size_t w = 0; w < workers; ++w) {
        threads.emplace_back([&] {
            for (std::size_t i = next++; i < files.size(); i = next++) {
                results[i] = HashFile(files[i]);
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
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
