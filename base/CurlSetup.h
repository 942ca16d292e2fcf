// CurlSetup: the one libcurl set-up shared by web requests (HttpTransport)
// and downloads (DownloadTransfer).
//
// EnsureCurlGlobal initialises libcurl once per process. ConfigureCurlCommon
// gives an easy handle the options every transfer of this program carries:
//   - the URL, and HTTP or HTTPS only (also for redirects);
//   - redirects followed at most maxRedirects times, and never from an https
//     address (whatever its letter case) down to plain http;
//   - peer and host validation against the system trust store, plus the
//     extra CA file's certificates when one is named (added to, not replacing,
//     the system store); the store is parsed once per process (and again
//     when the extra file changes) and shared by every connection;
//   - a limit on connecting, when one is given (the download's first
//     attempt must not hang on a silent address);
//   - no signals, and no wait for a name lookup still running when the
//     handle is cleaned up: the lookup thread is left to end by itself, so an
//     aborted request never holds the thread that aborts it.
// Every option's result is checked; the first refused option fails the set-up.
//
// Thread rule: EnsureCurlGlobal from any thread (once-only inside);
// ConfigureCurlCommon on the thread that owns the easy handle.
#pragma once

#include <string>
#include <string_view>

#include "base/Status.h"

typedef void CURL;

namespace rt {

void EnsureCurlGlobal();

// True when the address starts with "https://", in any letter case, and
// names a host ("https://", "https:///x" and "https://:443/" do not).
bool IsHttpsUrl(std::string_view url);

struct CurlCommonOptions {
    long maxRedirects = 10;
    // A path or empty. REQUIRES: outlives every transfer of the handle (the
    // TLS callback reads it at each new connection).
    const std::string* extraCaFile = nullptr;
    // The longest wait for a connection, in milliseconds; 0: libcurl's default.
    long connectTimeoutMs = 0;
};

// REQUIRES: url outlives the call only (libcurl copies it).
Status ConfigureCurlCommon(CURL* easy, const std::string& url, const CurlCommonOptions& options);

}  // namespace rt
