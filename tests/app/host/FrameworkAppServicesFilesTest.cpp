// The file and crypto services as the application controller reaches them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/host/AppServices.h"
#include "framework/data/AESHelper.h"
#include "framework/platform/CryptoConfig.h"
#include "tests/fixtures/EngineFixture.h"

namespace {

using Engine::Framework::AESHelper;

class FrameworkAppServicesFilesTest : public vesk::test::EngineFixture {};

TEST_F(FrameworkAppServicesFilesTest, SetAesKeyUsesTheBuildPassphrase) {
    // The helper is a shared instance. Starting without a key shows that the key found below came
    // from SetAesKey.
    ASSERT_FALSE(AESHelper::Instance().HasKey());
    MakeFrameworkAppServices()->SetAesKey();
    ASSERT_TRUE(AESHelper::Instance().HasKey());
    const std::string cipher = AESHelper::Instance().Encrypt("shipped table");
    // Encrypts under the service's key, then sets the build passphrase directly and decrypts. The
    // text only comes back if both keys agree, so the key itself need not be exposed.
    AESHelper::Instance().SetKey(Engine::Framework::BuildConfig::kAesPassphrase);
    EXPECT_EQ(AESHelper::Instance().Decrypt(cipher), "shipped table");
    // The passphrase must not appear in any captured console line.
    for (const auto& line : m_console.Lines()) {
        EXPECT_EQ(line.text.find(Engine::Framework::BuildConfig::kAesPassphrase),
                  std::string::npos);
    }
}

TEST_F(FrameworkAppServicesFilesTest, SyncLoadTextReadsShippedFiles) {
    const std::string path = m_shipped + "/data/checklist.json";
    std::filesystem::create_directories(m_shipped + "/data");
    // The temporary stream closes at the end of the statement, so the text is on disk before it is
    // read.
    std::ofstream(path) << R"({"checkList":[]})";
    auto services = MakeFrameworkAppServices();
    EXPECT_EQ(services->SyncLoadText(path), R"({"checkList":[]})");
    // A missing file gives no value, which callers can tell from an empty file.
    EXPECT_FALSE(services->SyncLoadText(m_shipped + "/data/none.json").has_value());
}

}  // namespace
