#include "runtime/WebRequest.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "runtime/Engine.h"

namespace rt {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kFileScheme = "file://";

bool IsInside(const fs::path& path, const fs::path& folder) {
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
        if (f->empty()) {
            continue;  // trailing separator
        }
        if (p == path.end() || *p != *f) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::unique_ptr<WebRequest> WebRequest::Get(std::string url) {
    return std::unique_ptr<WebRequest>(new WebRequest(std::move(url)));
}

WebRequest::~WebRequest() = default;

void WebRequest::Finish(std::string error) {
    m_error = std::move(error);
    if (!m_error.empty()) {
        m_data.clear();
    }
    m_done.store(true, std::memory_order_release);
}

void WebRequest::SendWebRequest() {
    if (m_url.find("://") == std::string::npos || m_url.rfind(kFileScheme, 0) == 0) {
        ReadShippedFile();
        return;
    }
    Finish("Unsupported protocol");
}

void WebRequest::ReadShippedFile() {
    const std::string pathText =
        m_url.rfind(kFileScheme, 0) == 0 ? m_url.substr(kFileScheme.size()) : m_url;
    std::error_code ec;
    const fs::path shipped =
        fs::weakly_canonical(Engine::Get().application().streamingAssetsPath, ec);
    const fs::path target = fs::weakly_canonical(pathText, ec);
    if (ec || shipped.empty() || !IsInside(target, shipped)) {
        Finish("Access denied: only the shipped folder can be read");
        return;
    }
    std::ifstream in(target, std::ios::binary);
    if (!in) {
        m_responseCode = 404;
        Finish("Cannot open file");
        return;
    }
    m_data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        Finish("Read error");
        return;
    }
    m_responseCode = 200;
    Finish({});
}

void WebRequest::WaitForCompletion() {
    while (!isDone()) {
        std::this_thread::yield();
    }
}

}  // namespace rt
