#include "base/CurlSetup.h"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <string>

#include "base/NoDestructor.h"

namespace rt {
namespace {

constexpr std::string_view kHttpsPrefix = "https://";

// The trust store, parsed once and shared by every TLS connection of the
// process: parsing the system bundle (about 150 certificates) for each
// connection cost more CPU than the rest of a cold start's TLS. libcurl loads
// no store of its own (CAINFO and CAPATH are cleared); each new TLS context
// takes a reference on the cached one. The store with the extra CA file is a
// separate entry, rebuilt when that file's name, size or time changes, so the
// extra authorities never reach a transfer that was not given them.
class TrustStores {
public:
    static TrustStores& Get() {
        static NoDestructor<TrustStores> stores;
        return *stores;
    }

    // A new reference on the store for this extra file ("" for none); null when it cannot load.
    X509_STORE* Acquire(const std::string& extraCaFile) {
        std::lock_guard lock(m_mutex);
        if (m_system == nullptr) {
            m_system = Load({});
        }
        X509_STORE* store = m_system;
        if (!extraCaFile.empty()) {
            const std::string key = KeyOf(extraCaFile);
            if (m_extra == nullptr || key != m_extraKey) {
                X509_STORE_free(m_extra);
                m_extra = key.empty() ? nullptr : Load(extraCaFile);
                m_extraKey = m_extra != nullptr ? key : std::string();
            }
            store = m_extra;
        }
        if (store == nullptr || X509_STORE_up_ref(store) != 1) {
            return nullptr;
        }
        return store;
    }

private:
    static std::string SystemBundle() {
        const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
        if (info != nullptr && info->cainfo != nullptr && info->cainfo[0] != '\0') {
            return info->cainfo;
        }
        return X509_get_default_cert_file();
    }

    // Name, size and modification time: a file replaced in place is parsed again.
    static std::string KeyOf(const std::string& path) {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) {
            return {};
        }
        return path + '\n' + std::to_string(st.st_size) + '\n' + std::to_string(st.st_mtim.tv_sec) +
               '.' + std::to_string(st.st_mtim.tv_nsec);
    }

    static X509_STORE* Load(const std::string& extraCaFile) {
        X509_STORE* store = X509_STORE_new();
        if (store == nullptr || X509_STORE_load_file(store, SystemBundle().c_str()) != 1 ||
            (!extraCaFile.empty() && X509_STORE_load_file(store, extraCaFile.c_str()) != 1)) {
            X509_STORE_free(store);
            return nullptr;
        }
        // What libcurl sets on a store it loads itself.
        X509_STORE_set_flags(store, X509_V_FLAG_TRUSTED_FIRST | X509_V_FLAG_PARTIAL_CHAIN);
        return store;
    }

    std::mutex m_mutex;
    X509_STORE* m_system = nullptr;  // never freed: connections may use it until exit
    X509_STORE* m_extra = nullptr;   // freed when replaced; contexts keep their own reference
    std::string m_extraKey;
};

// Called by libcurl for each new TLS context: it gets the cached store.
CURLcode UseCachedTrustStore(CURL* /*easy*/, void* sslContext, void* user) {
    const auto* caFile = static_cast<const std::string*>(user);
    X509_STORE* store = TrustStores::Get().Acquire(caFile != nullptr ? *caFile : std::string());
    if (store == nullptr) {
        return CURLE_SSL_CACERT_BADFILE;
    }
    SSL_CTX_set_cert_store(static_cast<SSL_CTX*>(sslContext), store);  // takes the reference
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
    const bool scheme =
        url.size() >= kHttpsPrefix.size() &&
        std::equal(kHttpsPrefix.begin(), kHttpsPrefix.end(), url.begin(),
                   [](char expected, char c) {
                       return std::tolower(static_cast<unsigned char>(c)) == expected;
                   });
    if (!scheme) {
        return false;
    }
    // The host: what follows any user part and precedes any port.
    std::string_view authority = url.substr(kHttpsPrefix.size());
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
        authority.remove_prefix(at + 1);
    }
    if (authority.starts_with('[')) {
        const std::size_t close = authority.find(']');
        return close != std::string_view::npos && close > 1;
    }
    return !authority.empty() && authority.front() != ':';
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
        // The trust store comes from the process's cache (UseCachedTrustStore):
        // libcurl parses none itself.
        .Set(CURLOPT_CAINFO, "CURLOPT_CAINFO", static_cast<const char*>(nullptr))
        .Set(CURLOPT_CAPATH, "CURLOPT_CAPATH", static_cast<const char*>(nullptr))
        .Set(CURLOPT_CA_CACHE_TIMEOUT, "CURLOPT_CA_CACHE_TIMEOUT", 0L)
        .Set(CURLOPT_SSL_CTX_FUNCTION, "CURLOPT_SSL_CTX_FUNCTION", &UseCachedTrustStore)
        .Set(CURLOPT_SSL_CTX_DATA, "CURLOPT_SSL_CTX_DATA",
             static_cast<void*>(const_cast<std::string*>(options.extraCaFile)));
    if (options.connectTimeoutMs > 0) {
        set.Set(CURLOPT_CONNECTTIMEOUT_MS, "CURLOPT_CONNECTTIMEOUT_MS", options.connectTimeoutMs);
    }
    return set.Result();
}

}  // namespace rt
