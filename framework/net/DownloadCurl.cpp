#include "framework/net/DownloadCurl.h"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <mutex>

namespace Engine::Framework::Net {
namespace {

// Called by libcurl after it has loaded the default trust store into the
// context, so the extra authorities add to the system ones instead of
// replacing them (as CURLOPT_CAINFO would).
CURLcode AddExtraCa(CURL* /*easy*/, void* sslCtx, void* userData) {
    const auto* caFile = static_cast<const std::string*>(userData);
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslCtx));
    if (store == nullptr || X509_STORE_load_file(store, caFile->c_str()) != 1) {
        return CURLE_SSL_CACERT_BADFILE;
    }
    return CURLE_OK;
}

}  // namespace

void EnsureCurlGlobal() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool ConfigureTls(CURL* easy, const std::string& extraCaFile) {
    bool ok = curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
              curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK;
    if (ok && !extraCaFile.empty()) {
        ok = curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, AddExtraCa) == CURLE_OK &&
             curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, &extraCaFile) == CURLE_OK;
    }
    return ok;
}

}  // namespace Engine::Framework::Net
