#include "runtime/WebRequest.h"

#include <gtest/gtest.h>

#include "tests/fixtures/EngineFixture.h"

namespace {

class ShippedReads : public vesk::test::EngineFixture {};

TEST_F(ShippedReads, ReadsFilesInsideTheShippedFolder) {
    m_root.Write("shipped/data/a.txt", "hello");
    for (const std::string& url :
         {m_shipped + "/data/a.txt", "file://" + m_shipped + "/data/a.txt"}) {
        auto request = rt::WebRequest::Get(url);
        request->SendWebRequest();
        request->WaitForCompletion();
        EXPECT_TRUE(request->succeeded()) << url << ": " << request->error();
        EXPECT_EQ(request->text(), "hello");
    }
}

TEST_F(ShippedReads, RefusesPathsOutsideTheShippedFolder) {
    m_root.Write("writable/secret.txt", "no");
    // This folder's name begins with the shipped folder's whole path, so a plain string prefix
    // comparison would let it through.
    m_root.Write("shipped2/x.txt", "no");
    for (const std::string& url :
         {m_writable + "/secret.txt", m_shipped + "/../writable/secret.txt", m_shipped + "2/x.txt",
          std::string("/etc/passwd")}) {
        auto request = rt::WebRequest::Get(url);
        request->SendWebRequest();
        request->WaitForCompletion();
        EXPECT_FALSE(request->succeeded()) << url;
        EXPECT_TRUE(request->data().empty());
    }
}

TEST_F(ShippedReads, MissingFileFails) {
    auto request = rt::WebRequest::Get(m_shipped + "/missing.txt");
    request->SendWebRequest();
    request->WaitForCompletion();
    EXPECT_FALSE(request->succeeded());
    // A missing file has to give a reason as well as a failure.
    EXPECT_FALSE(request->error().empty());
}

}  // namespace
