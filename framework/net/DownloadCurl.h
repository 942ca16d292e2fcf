// DownloadCurl: the libcurl set-up shared by the download transfers: the
// one-time global initialisation and the TLS options (certificate and host
// validation against the system trust store plus an extra CA file,
// normally rt::HttpSettings::extraCaFile).
//
// Thread rule: EnsureCurlGlobal may be called from any thread (once-only
// inside); ConfigureTls on the thread that owns the easy handle.
#pragma once

#include <string>

typedef void CURL;

namespace Engine::Framework::Net {

// Initialises libcurl once per process; later calls return at once.
void EnsureCurlGlobal();

// Turns on peer and host validation and, when an extra CA file is set, adds
// its certificates to the store loaded from the system trust store.
// Returns false when libcurl refuses an option.
// REQUIRES: extraCaFile (a path, or empty) outlives every transfer of easy.
[[nodiscard]] bool ConfigureTls(CURL* easy, const std::string& extraCaFile);

}  // namespace Engine::Framework::Net
