// DownloadCurl: the names the download code has used for the runtime's one
// libcurl set-up (runtime/CurlSetup.h); kept so callers need not change.
//
// Thread rule: as rt::EnsureCurlGlobal.
#pragma once

#include "runtime/CurlSetup.h"

namespace Engine::Framework::Net {

// Initialises libcurl once per process; later calls return at once.
inline void EnsureCurlGlobal() {
    rt::EnsureCurlGlobal();
}

}  // namespace Engine::Framework::Net
