/*
 * Runs a table of addresses through one predicate and compares each answer, so a new rule needs
 * only a new row.
 */
#include "base/CurlSetup.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

struct HttpsCase {
    std::string_view url;
    bool https;
};

TEST(IsHttpsUrl, AcceptsAnyLetterCaseAndRefusesAddressesWithoutAHost) {
    const HttpsCase cases[] = {
        {"https://cdn.example/", true},
        {"HTTPS://cdn.example/", true},
        {"HttPs://cdn.example:8443/patch.zip", true},
        {"https://user@cdn.example/", true},
        {"https://[::1]:8443/", true},
        {"https://127.0.0.1", true},
        {"https://", false},
        {"https:///patch.zip", false},
        {"https://?x=1", false},
        {"https://:443/", false},
        {"https://user@/", false},
        {"https://[]/", false},
        {"http://cdn.example/", false},
        {"https:/cdn.example/", false},
        {"ftp://cdn.example/", false},
        {"", false},
        {" https://cdn.example/", false},
    };
    for (const HttpsCase& c : cases) {
        EXPECT_EQ(rt::IsHttpsUrl(c.url), c.https) << c.url;
    }
}

}  // namespace
