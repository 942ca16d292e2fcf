// The desktop's URL opener: which addresses may reach it, and that it gets
// exactly one argument (a stand-in opener script records what it was given).
#include "runtime/UrlOpener.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

TEST(UrlOpener, OnlyAddressesWithASchemeAndNoSeparatorsAreOpenable) {
    const struct {
        const char* url;
        bool openable;
    } cases[] = {
        {"market://details?id=com.lumenfold.tessel.gp", true},
        {"https://store.example/vesk?a=1&b=2;c", true},
        {"-e", false},                   // an option
        {"--help", false},               // an option
        {"https://a b", false},          // a second word
        {"https://a\nrm -rf /", false},  // a second line
        {"https://a\tb", false},         // a tab
        {"no-scheme", false},
        {":nothing-before", false},
        {"1http://digit-first", false},
        {"https:", false},  // nothing after the scheme
        {"ht$tp://x", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rt::IsOpenableUrl(c.url), c.openable) << c.url;
    }
}

// A stand-in opener that writes its argument count and arguments to a file.
class UrlOpenerRun : public ::testing::Test {
protected:
    void SetUp() override {
        m_opener =
            m_tmp.Write("bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"" +
                                            (m_tmp.path() / "args.tmp").string() + "\"\nmv \"" +
                                            (m_tmp.path() / "args.tmp").string() + "\" \"" +
                                            Args().string() + "\"\n");
        fs::permissions(m_opener, fs::perms::owner_all);
    }
    fs::path Args() const { return m_tmp.path() / "args"; }
    // The opener runs detached: wait (bounded, as a guard) for what it wrote.
    std::string WaitForArgs() const {
        for (int i = 0; i < 600 && !fs::exists(Args()); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return fs::exists(Args()) ? vesk::test::ReadFile(Args()) : std::string("<nothing>");
    }

    vesk::test::TempDir m_tmp;
    fs::path m_opener;
};

TEST_F(UrlOpenerRun, TheAddressIsTheOpenersOnlyArgument) {
    const std::string url = "https://store.example/vesk?a=1&b=$(touch${IFS}x);c`id`&d='q'";
    const rt::Status started = rt::OpenUrlWith(m_opener.string(), url);
    ASSERT_TRUE(started.ok()) << started.message();
    EXPECT_EQ(WaitForArgs(), "1\n" + url + "\n");
    EXPECT_FALSE(fs::exists(m_tmp.path() / "x")) << "no shell ever read the address";
}

TEST_F(UrlOpenerRun, ARefusedAddressStartsNothing) {
    const rt::Status refused = rt::OpenUrlWith(m_opener.string(), "--dry-run");
    EXPECT_FALSE(refused.ok());
    EXPECT_NE(refused.message().find("--dry-run"), std::string::npos);
}

TEST_F(UrlOpenerRun, TheOpenerIsFoundOnPathOnlyInAbsoluteFolders) {
    const char* saved = std::getenv("PATH");
    const std::string before = saved != nullptr ? saved : "";
    ::setenv("PATH", ("relative:" + (m_tmp.path() / "bin").string()).c_str(), 1);
    EXPECT_EQ(rt::FindDesktopUrlOpener(), m_opener.string());
    ::setenv("PATH", (m_tmp.path() / "nothing").c_str(), 1);
    EXPECT_EQ(rt::FindDesktopUrlOpener(), "");
    ::setenv("PATH", before.c_str(), 1);
}

}  // namespace
