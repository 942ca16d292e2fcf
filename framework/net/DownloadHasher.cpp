#include "framework/net/DownloadHasher.h"

#include <cstring>

#include "base/Digest.h"

namespace Engine::Framework::Net {

DownloadHasher::DownloadHasher() {
    for (std::size_t i = 0; i < kBlocks; ++i) {
        m_free.push_back(std::make_unique<char[]>(kBlockSize));
    }
    m_current = std::move(m_free.back());
    m_free.pop_back();
    m_thread = std::thread([this] { Loop(); });
}

DownloadHasher::~DownloadHasher() {
    if (m_thread.joinable()) {
        Push({Kind::Finish, nullptr, 0});
        m_thread.join();
    }
}

void DownloadHasher::Push(Item item) {
    std::lock_guard lock(m_mutex);
    m_queue.push_back(std::move(item));
    m_changed.notify_all();
}

void DownloadHasher::Flush() {
    if (m_fill == 0) {
        return;
    }
    std::unique_lock lock(m_mutex);
    m_queue.push_back({Kind::Data, std::move(m_current), m_fill});
    m_changed.notify_all();
    m_changed.wait(lock,
                   [this] { return !m_free.empty(); });  // the hash keeps up, or we wait for it
    m_current = std::move(m_free.back());
    m_free.pop_back();
    m_fill = 0;
}

void DownloadHasher::Add(const char* data, std::size_t size) {
    while (size > 0) {
        const std::size_t n = std::min(size, kBlockSize - m_fill);
        std::memcpy(m_current.get() + m_fill, data, n);
        m_fill += n;
        data += n;
        size -= n;
        if (m_fill == kBlockSize) {
            Flush();
        }
    }
}

void DownloadHasher::Restart() {
    m_fill = 0;
    Push({Kind::Restart, nullptr, 0});
}

std::optional<std::string> DownloadHasher::Finish() {
    Flush();
    Push({Kind::Finish, nullptr, 0});
    m_thread.join();
    std::lock_guard lock(m_mutex);
    return m_result.value_or(std::nullopt);
}

void DownloadHasher::Loop() {
    rt::Md5 md5;
    for (;;) {
        Item item;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return !m_queue.empty(); });
            item = std::move(m_queue.front());
            m_queue.pop_front();
        }
        if (item.kind == Kind::Data) {
            md5.Update(std::string_view(item.block.get(), item.size));
            std::lock_guard lock(m_mutex);
            m_free.push_back(std::move(item.block));
            m_changed.notify_all();
        } else if (item.kind == Kind::Restart) {
            md5.Reset();
        } else {
            auto digest = md5.Finish();
            std::optional<std::string> text;
            if (digest.ok()) {
                text = rt::HexLower(digest.value());
            }
            std::lock_guard lock(m_mutex);
            m_result = text;
            return;
        }
    }
}

}  // namespace Engine::Framework::Net
