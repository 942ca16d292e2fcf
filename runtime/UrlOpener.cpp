/*
 * Hands a URL to a desktop opener program in a process of its own. FindDesktopUrlOpener searches
 * PATH for the program, and OpenUrlWith checks the URL with IsOpenableUrl before passing it as a
 * single argument, with no shell between. Ok does not tell whether the opener started or
 * succeeded, because only the middle process is waited for.
 */
#include "runtime/UrlOpener.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/FileIo.h"
#include "base/UniqueFd.h"

namespace rt {

bool IsOpenableUrl(std::string_view url) {
    const std::size_t colon = url.find(':');
    // The leading letter also means that an accepted URL cannot start with '-' and be taken for an
    // option.
    if (colon == std::string_view::npos || colon == 0 ||
        !std::isalpha(static_cast<unsigned char>(url.front()))) {
        return false;
    }
    for (std::size_t i = 0; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(url[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') {
            return false;
        }
    }
    for (const char ch : url) {
        const unsigned char c = static_cast<unsigned char>(ch);
        // Rejects spaces and control characters. Bytes from 0x80 up pass, which needs the unsigned
        // cast: a signed char would compare as negative.
        if (c <= ' ' || c == 0x7F) {
            return false;
        }
    }
    // Something must follow the colon: "mailto:" fails, "mailto:a" passes.
    return colon + 1 < url.size();
}

std::string FindDesktopUrlOpener() {
    const char* path = std::getenv("PATH");
    if (path == nullptr) {
        return {};
    }
    std::string_view rest(path);
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        const std::string_view dir = rest.substr(0, colon);
        // After the last entry the rest becomes empty, which ends the loop.
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        // An empty entry means the current folder: never a place to run programs from.
        if (dir.empty() || dir.front() != '/') {
            continue;
        }
        std::string candidate = std::string(dir) + "/" + kDesktopUrlOpener;
        struct stat st {};
        // The file type is tested because a folder can pass the X_OK check too.
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return {};
}

Status OpenUrlWith(const std::string& opener, const std::string& url) {
    if (!IsOpenableUrl(url)) {
        return Status::Error("not an address the URL opener may be given: \"" + url + "\"");
    }
    // Everything the child needs is made before the fork.
    const UniqueFd devNull(::open("/dev/null", O_RDWR | O_CLOEXEC));
    if (!devNull.valid()) {
        return Status::Error(PathErrorText("/dev/null", errno));
    }
    // Built here because allocating after fork could deadlock if another thread held the heap lock
    // at that moment.
    const std::string name = kDesktopUrlOpener;
    char* const argv[] = {const_cast<char*>(name.c_str()), const_cast<char*>(url.c_str()), nullptr};
    const pid_t child = ::fork();
    if (child < 0) {
        return Status::Error(std::string("cannot start ") + opener + ": " + std::strerror(errno));
    }
    // The children leave through _exit, so the parent's exit handlers and buffered output do not
    // run a second time. The dup2 copies lose the close-on-exec flag and stay open in the opener.
    if (child == 0) {
        // The middle child exits at once; the opener is left to init.
        if (::fork() == 0) {
            ::setsid();
            ::dup2(devNull.get(), STDIN_FILENO);
            ::dup2(devNull.get(), STDOUT_FILENO);
            ::dup2(devNull.get(), STDERR_FILENO);
            ::execv(opener.c_str(), argv);
            ::_exit(127);
        }
        ::_exit(0);
    }
    int status = 0;
    // A signal may interrupt the wait, so it is retried; reaping the middle child leaves no
    // zombie.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return Status::Ok();
}

}  // namespace rt
