#include "base/CurlSetup.h"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cctype>
#include <mutex>

namespace rt {
namespace {

constexpr std::string_view kHttpsPrefix = "https://";

// Called by libcurl after it has loaded the default trust store into a new
// TLS context, so the extra authorities add to the system ones instead of
// replacing them (as CURLOPT_CAINFO would).
CURLcode AddExtraCa(CURL* /*easy*/, void* sslContext, void* user) {
    const auto* caFile = static_cast<const std::string*>(user);
    if (caFile == nullptr || caFile->empty()) {
        return CURLE_OK;
    }
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
    if (store == nullptr || X509_STORE_load_file(store, caFile->c_str()) != 1) {
        return CURLE_SSL_CACERT_BADFILE;
    }
    return CURLE_OK;
}

// Collects the first refused option's name, so the set-up reads as a column.
class OptionSetter {
public:
    explicit OptionSetter(CURL* easy) : m_easy(easy) {}

    template <typename Value>
    OptionSetter& Set(CURLoption option, const char* name, Value value) {
        if (m_failed == nullptr && curl_easy_setopt(m_easy, option, value) != CURLE_OK) {
            m_failed = name;
        }
        return *this;
    }
    Status Result() const {
        return m_failed == nullptr ? Status::Ok()
                                   : Status::Error(std::string("libcurl refused ") + m_failed);
    }

private:
    CURL* m_easy;
    const char* m_failed = nullptr;
};

}  // namespace

void EnsureCurlGlobal() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool IsHttpsUrl(std::string_view url) {
    return url.size() >= kHttpsPrefix.size() &&
           std::equal(kHttpsPrefix.begin(), kHttpsPrefix.end(), url.begin(),
                      [](char expected, char c) {
                          return std::tolower(static_cast<unsigned char>(c)) == expected;
                      });
}

Status ConfigureCurlCommon(CURL* easy, const std::string& url, const CurlCommonOptions& options) {
    const bool https = IsHttpsUrl(url);
    OptionSetter set(easy);
    set.Set(CURLOPT_URL, "CURLOPT_URL", url.c_str())
        .Set(CURLOPT_PROTOCOLS_STR, "CURLOPT_PROTOCOLS_STR", "http,https")
        // A redirect may go from http to https but never downgrade, nor leave HTTP.
        .Set(CURLOPT_REDIR_PROTOCOLS_STR, "CURLOPT_REDIR_PROTOCOLS_STR",
             https ? "https" : "http,https")
        .Set(CURLOPT_FOLLOWLOCATION, "CURLOPT_FOLLOWLOCATION", 1L)
        .Set(CURLOPT_MAXREDIRS, "CURLOPT_MAXREDIRS", options.maxRedirects)
        .Set(CURLOPT_NOSIGNAL, "CURLOPT_NOSIGNAL", 1L)
        // Cleaning up a handle whose name lookup still runs would otherwise
        // join the resolver thread, for as long as the lookup takes.
        .Set(CURLOPT_QUICK_EXIT, "CURLOPT_QUICK_EXIT", 1L)
        .Set(CURLOPT_SSL_VERIFYPEER, "CURLOPT_SSL_VERIFYPEER", 1L)
        .Set(CURLOPT_SSL_VERIFYHOST, "CURLOPT_SSL_VERIFYHOST", 2L)
        // The extra CA goes into each connection's own trust store, so no
        // store is shared between contexts (nor between transfers with and
        // without the extra file).
        .Set(CURLOPT_CA_CACHE_TIMEOUT, "CURLOPT_CA_CACHE_TIMEOUT", 0L);
    if (options.connectTimeoutMs > 0) {
        set.Set(CURLOPT_CONNECTTIMEOUT_MS, "CURLOPT_CONNECTTIMEOUT_MS", options.connectTimeoutMs);
    }
    if (options.extraCaFile != nullptr && !options.extraCaFile->empty()) {
        set.Set(CURLOPT_SSL_CTX_FUNCTION, "CURLOPT_SSL_CTX_FUNCTION", &AddExtraCa)
            .Set(CURLOPT_SSL_CTX_DATA, "CURLOPT_SSL_CTX_DATA",
                 static_cast<void*>(const_cast<std::string*>(options.extraCaFile)));
    }
    return set.Result();
}

}  // namespace rt
