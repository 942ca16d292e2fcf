// DownloadHasher: the running MD5 of one temporary file, computed on a
// thread of its own while the transfer thread receives and writes, so that
// receiving, writing and hashing of one file overlap (and five files hash on
// five cores).
//
// The transfer thread copies what it wrote into 256 KiB blocks; full blocks
// go to the hashing thread through a queue of at most kBlocks blocks, which
// are reused (a slow hash holds the transfer back instead of growing memory).
// Restart() forgets everything added so far, in order with the blocks before
// it. Finish() returns the digest of what was added since the last Restart.
//
// Thread rule: Add, Restart and Finish from one thread (the transfer thread);
// the hashing thread is internal. The destructor joins it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace Engine::Framework::Net {

class DownloadHasher {
public:
    static constexpr std::size_t kBlockSize = 256 * 1024;
    static constexpr std::size_t kBlocks = 8;

    DownloadHasher();
    DownloadHasher(const DownloadHasher&) = delete;
    DownloadHasher& operator=(const DownloadHasher&) = delete;
    ~DownloadHasher();

    void Add(const char* data, std::size_t size);
    void Restart();
    // 32 lower-case hex digits; nullopt when the digest library failed.
    // REQUIRES: called once; nothing is added afterwards.
    std::optional<std::string> Finish();

private:
    enum class Kind { Data, Restart, Finish };
    struct Item {
        Kind kind;
        std::unique_ptr<char[]> block;
        std::size_t size;
    };

    void Push(Item item);
    void Flush();
    void Loop();

    // Owned by the calling thread.
    std::unique_ptr<char[]> m_current;
    std::size_t m_fill = 0;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Item> m_queue;                            // guarded by m_mutex
    std::vector<std::unique_ptr<char[]>> m_free;         // guarded by m_mutex
    std::optional<std::optional<std::string>> m_result;  // guarded by m_mutex; set by Finish's item
    std::thread m_thread;
};

}  // namespace Engine::Framework::Net
