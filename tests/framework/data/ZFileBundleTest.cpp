/*
 * Exercises signed zip packages from opening through reading to updating, against archives built
 * on disk by Python, the zip tool and direct byte edits. A typical test builds the zip, writes or
 * skips its index, signs it, opens a ZFileBundle, loads ZFile records by name, compares their
 * bytes and hands the records back through ZFile::Store. Signing has to follow the last byte
 * change, because Open refuses a package whose signature does not match its bytes. Two pieces of
 * state reach beyond one bundle: the buffer that small entries are read into, and the installed
 * adapter that supplies the password. Console messages tell which refusal or fallback took place.
 */
#include "framework/data/ZFileBundle.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "framework/data/HashCodeMappingInt.h"
#include "framework/util/VeskAdapter.h"
#include "tests/fixtures/EngineFixture.h"
#include "tests/support/LuaChunks.h"
#include "tests/support/PackageFiles.h"
#include "tests/support/Shell.h"
#include "tests/support/ZipArchiveMaker.h"

namespace Engine::Framework {
namespace {

using vesk::test::ZipEntrySpec;

// Adapter that answers every password request with one fixed word, whatever argument it is given.
// The other overrides return neutral values because the interface requires them.
class FixedPassword : public IVeskAdapter {
public:
    explicit FixedPassword(std::string word) : m_word(std::move(word)) {}
    float GetHeightInPosition(float, float) override { return 0; }
    rt::Quaternion GetSunRotation(float) override { return {}; }
    // The pointer refers to m_word, so it is valid only while this adapter stays installed and
    // alive.
    const char* HiddenWordDecompress_get(std::string_view) override { return m_word.c_str(); }

private:
    std::string m_word;
};

// Copies the bytes out, so the returned string stays correct after a later load overwrites the
// shared read buffer.
std::string Text(const ZFile& f) {
    const auto b = f.Bytes();
    return {b.begin(), b.end()};
}

// Bytes that deflate only partly, so compressed sizes stay realistic.
std::string Filler(std::size_t size) {
    std::string s(size, '\0');
    // The fixed seed makes the output repeatable: a test can call Filler again with the same size
    // to get the expected text, and a shorter result is a prefix of a longer one.
    std::uint32_t x = 12345;
    for (char& c : s) {
        x = x * 1103515245u + 12345u;
        // Takes bits from the upper half because the low bits of such a generator repeat quickly.
        // The first step gives x = 3554416254, x >> 16 = 54236, 54236 % 16 = 12, hence 'm'. Only
        // 'a' to 'p' occur, about four bits of information per byte, which deflate can shrink to
        // roughly half.
        c = static_cast<char>('a' + (x >> 16) % 16);
    }
    return s;
}

// Fixture that builds packages below the test's own root directory. The password adapter is
// global, so it has to be reset between tests.
class ZFileBundleTest : public vesk::test::EngineFixture {
protected:
    void TearDown() override {
        // Without this a password set by one test would still be installed when the next one opens
        // its package.
        VeskAdapter::SetAdapter(nullptr);
        EngineFixture::TearDown();
    }
    // Writes pkg.zip, replacing the one from an earlier call in the same test. Pass sign = false
    // when the test edits the bytes afterwards, and sign once the edits are done. With index =
    // false an index file left by an earlier call is not removed.
    std::string MakePackage(const std::vector<ZipEntrySpec>& entries, bool index = true,
                            bool sign = true) {
        const auto zip = m_root.path() / "pkg.zip";
        vesk::test::MakeZipWithPython(zip, entries);
        if (index) {
            ZipFileWithIndex::CreateIndexFile(zip.string());
        }
        if (sign) {
            vesk::test::SignPackage(zip);
        }
        return zip.string();
    }
    // "main.lua" encrypted by the zip tool with the password "right-word".
    std::string MakeLockedPackage() {
        // Holds only the source file and goes away on return; the archive itself is written below
        // m_root and outlives it.
        vesk::test::TempDir src;
        src.Write("main.lua", "return 'secret code'");
        const auto zip = m_root.path() / "locked.zip";
        vesk::test::MakePasswordZipWithZipTool(src.path(), zip, "right-word");
        vesk::test::SignPackage(zip);
        return zip.string();
    }
    static std::string IndexOf(const std::string& zip) {
        return ZipFileWithIndex::IndexPathFor(zip);
    }
};

TEST_F(ZFileBundleTest, ReadsEntriesThroughTheIndexAndWithout) {
    const std::vector<ZipEntrySpec> entries = {{"main.lua", "return 1"},
                                               {"ui/panel.lua", "return 'panel'"},
                                               {"中文/名字.lua", "x = 1"},
                                               {"stored.lua", "plain", false, true}};
    // The same lookups must give the same answers through the index and through the package's own
    // directory; only HasIndex may differ.
    for (const bool withIndex : {true, false}) {
        const std::string zip = MakePackage(entries, withIndex);
        if (!withIndex) {
            // Both passes use the same path, so the index written by the first pass is still there
            // and would be picked up by the second.
            std::filesystem::remove(IndexOf(zip));
        }
        auto bundle = ZFileBundle::Open(zip, IndexOf(zip));
        ASSERT_TRUE(bundle);
        EXPECT_EQ(bundle->HasIndex(), withIndex);
        for (const ZipEntrySpec& e : entries) {
            auto file = bundle->LoadZFile(e.name);
            ASSERT_TRUE(file) << e.name;
            EXPECT_EQ(Text(*file), e.data);
            EXPECT_EQ(file->Name(), e.name);
            ZFile::Store(std::move(file));
        }
        EXPECT_EQ(bundle->GetEntryIndex("missing.lua"), -1);
        // A missing name is an ordinary outcome: position -1 and a null record, in both passes.
        EXPECT_EQ(bundle->LoadZFile("missing.lua"), nullptr);
        EXPECT_EQ(bundle->GetEntryIndex("MAIN.lua"), -1);  // case-sensitive
    }
}

TEST_F(ZFileBundleTest, IndexFileSitsBesideThePackageAsDotIndex) {
    const std::string zip = MakePackage({{"a.lua", "1"}, {"b.lua", "2"}});
    // The extension is replaced, not appended: pkg.zip gives pkg.index.
    EXPECT_EQ(IndexOf(zip), (m_root.path() / "pkg.index").string());
    EXPECT_EQ(std::filesystem::file_size(IndexOf(zip)), 24u);
}

// Three refusals in turn: no signature, a signature made with another key, and a good signature
// over bytes that changed afterwards.
TEST_F(ZFileBundleTest, UnsignedOrWronglySignedPackagesAreRefused) {
    const std::string zip = MakePackage({{"main.lua", "return 1"}}, true, false);
    EXPECT_EQ(ZFileBundle::Open(zip, IndexOf(zip)), nullptr);
    EXPECT_TRUE(m_console.Contains("Package refused, it has no signature: " + zip));

    const std::string other = vesk::test::MakeOtherKeyPem();
    const auto bytes = vesk::test::ReadBytes(zip);
    // Signs the unchanged package bytes, so the key is the only thing wrong with this signature.
    const std::string foreign =
        vesk::test::SignWithKey(other, std::string(bytes.begin(), bytes.end()));
    // The signature is a separate file named after the whole package name plus .sig, so replacing
    // it leaves the zip untouched.
    m_root.Write("pkg.zip.sig", foreign);
    EXPECT_EQ(ZFileBundle::Open(zip, IndexOf(zip)), nullptr);
    EXPECT_TRUE(m_console.Contains("Package refused, its signature does not verify: " + zip));

    vesk::test::SignPackage(zip);
    auto altered = vesk::test::ReadBytes(zip);
    altered.back() ^= 1;  // the archive comment length byte: still a zip, no longer the signed one
    vesk::test::WriteBytes(zip, altered);
    // The previous step already logged the same phrase; without clearing, the check below would
    // pass on that old message.
    m_console.Clear();
    EXPECT_EQ(ZFileBundle::Open(zip, IndexOf(zip)), nullptr);
    EXPECT_TRUE(m_console.Contains("its signature does not verify"));
}

TEST_F(ZFileBundleTest, PasswordComesFromTheAdapter) {
    const std::string zip = MakeLockedPackage();
    OpenDebugLog();
    using Why = ZFileBundle::ReadError;
    struct Case {
        const char* password;  // null: no adapter
        Why why;
    };
    for (const Case& c : {Case{"right-word", Why::None}, Case{"wrong-word", Why::WrongPassword},
                          Case{nullptr, Why::WrongPassword}}) {
        // Has to happen before Open, which is where the password is used to derive what later
        // reads need.
        VeskAdapter::SetAdapter(c.password ? std::make_unique<FixedPassword>(c.password) : nullptr);
        auto bundle = ZFileBundle::Open(zip, "");
        // A wrong or absent password does not stop the package from opening; it shows only when an
        // entry is read.
        ASSERT_TRUE(bundle);
        // Starts at a value that none of the cases expects, so a match proves that LoadZFile wrote
        // the reason, including None on success.
        Why why = Why::Damaged;
        auto file = bundle->LoadZFile("main.lua", why);
        EXPECT_EQ(file != nullptr, c.why == Why::None) << (c.password ? c.password : "no adapter");
        EXPECT_EQ(why, c.why) << (c.password ? c.password : "no adapter");
        if (file) {
            EXPECT_EQ(Text(*file), "return 'secret code'");
        }
        // In the two failing cases the record is null, so this call also relies on Store accepting
        // null.
        ZFile::Store(std::move(file));
    }
}

// The package derives what it needs from the password at opening and keeps
// no copy: the adapter may forget it while the package stays readable.
TEST_F(ZFileBundleTest, ReadsOnWithoutThePasswordText) {
    const std::string zip = MakeLockedPackage();
    VeskAdapter::SetAdapter(std::make_unique<FixedPassword>("right-word"));
    auto bundle = ZFileBundle::Open(zip, "");
    ASSERT_TRUE(bundle);
    // Removes the adapter between opening and reading, so a read that asked for the password again
    // would fail here.
    VeskAdapter::SetAdapter(nullptr);
    auto file = bundle->LoadZFile("main.lua");
    ASSERT_TRUE(file);
    EXPECT_EQ(Text(*file), "return 'secret code'");
    ZFile::Store(std::move(file));
    // Starts as None so that the NotFound below must come from the call.
    ZFileBundle::ReadError why = ZFileBundle::ReadError::None;
    EXPECT_EQ(bundle->LoadZFile("absent.lua", why), nullptr);
    EXPECT_EQ(why, ZFileBundle::ReadError::NotFound);
}

// Around the shared 5 MiB buffer: below it the bytes stay there, at and
// above it the record owns an array of exactly the entry's size.
TEST_F(ZFileBundleTest, EntriesAroundTheSharedBufferSize) {
    constexpr std::size_t kShared = ZFile::STATIC_READ_BUFFER_SIZE;
    struct Case {
        std::size_t size;
        bool stored;
        bool owned;
    };
    // Each side of the limit is tried both deflated and stored. One byte below the shared size the
    // record owns nothing; at exactly that size it already owns its array. The longest case runs
    // past the limit by more than three DataBuffer lengths.
    const Case cases[] = {
        {kShared - 1, false, false}, {kShared, false, true},
        {kShared + 1, false, true},  {kShared + 3 * DataBuffer::BUFFER_SIZE + 17, false, true},
        {kShared - 1, true, false},  {kShared, true, true},
        {kShared + 1, true, true}};
    std::vector<ZipEntrySpec> entries;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        entries.push_back(
            {"big" + std::to_string(i) + ".lua", Filler(cases[i].size), false, cases[i].stored});
    }
    const std::string zip = MakePackage(entries);
    auto bundle = ZFileBundle::Open(zip, IndexOf(zip));
    ASSERT_TRUE(bundle);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        auto file = bundle->LoadZFile(entries[i].name);
        ASSERT_TRUE(file) << cases[i].size;
        EXPECT_EQ(static_cast<std::size_t>(file->NumBytesToRead()), cases[i].size);
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print both texts of about 5 MiB on a
        // failure. The content is checked before TakeOwnedBytes hands the array over.
        EXPECT_TRUE(Text(*file) == entries[i].data) << cases[i].size;
        std::vector<std::uint8_t> owned;
        // Returns false when the bytes sit in the shared buffer, since there is no array to give
        // away.
        EXPECT_EQ(file->TakeOwnedBytes(owned), cases[i].owned) << cases[i].size;
        if (cases[i].owned) {
            EXPECT_EQ(owned.size(), cases[i].size);
        }
        ZFile::Store(std::move(file));
    }
}

// A damaged entry is not found, never found with short or wrong bytes.
TEST_F(ZFileBundleTest, DamagedEntryIsNotFound) {
    // bad.lua is stored uncompressed so that its text can be found and altered in the raw archive.
    // It is left unsigned until that is done.
    const std::string zip = MakePackage(
        {{"good.lua", "return 'good'"}, {"bad.lua", "return 'this text is damaged'", false, true}},
        true, false);
    auto bytes = vesk::test::ReadBytes(zip);
    const std::size_t at = vesk::test::FindBytes(bytes, "damaged");
    ASSERT_NE(at, std::string::npos);
    // Turns the 'd' of "damaged" into 'D' (0x64 to 0x44). The length stays the same, so offsets
    // and index positions remain right and only the checksum can reveal the change.
    bytes[at] ^= 0x20;  // the stored data no longer matches its CRC
    vesk::test::WriteBytes(zip, bytes);
    // Signed after the change, so that Open accepts the package and the error surfaces at the
    // entry read instead.
    vesk::test::SignPackage(zip);
    OpenDebugLog();
    auto bundle = ZFileBundle::Open(zip, IndexOf(zip));
    ASSERT_TRUE(bundle);
    ZFileBundle::ReadError why = ZFileBundle::ReadError::None;
    EXPECT_EQ(bundle->LoadZFile("bad.lua", why), nullptr);
    EXPECT_EQ(why, ZFileBundle::ReadError::Damaged);
    EXPECT_TRUE(m_console.Contains("ZFile read failed: bad.lua"));
    auto good = bundle->LoadZFile("good.lua");
    ASSERT_TRUE(good);
    EXPECT_EQ(Text(*good), "return 'good'");
    ZFile::Store(std::move(good));
}

// A compressed entry whose deflate data is broken fails alone: the next
// compressed entry of the same open package still reads.
TEST_F(ZFileBundleTest, BrokenDeflateDataDoesNotSpoilLaterEntries) {
    const std::string zip =
        MakePackage({{"bad.lua", Filler(4000)}, {"good.lua", Filler(3000)}}, true, false);
    auto bytes = vesk::test::ReadBytes(zip);
    // python's zipfile writes no extra field, so the data follows the name.
    const std::size_t name = vesk::test::FindBytes(bytes, "bad.lua");
    ASSERT_NE(name, std::string::npos);
    // Skips the 7 characters of the name and the first 8 bytes of deflate data, then overwrites
    // the next 32. The compressed form of 4000 filler characters is far longer than 40 bytes, so
    // good.lua is not touched.
    for (std::size_t i = name + 7 + 8; i < name + 7 + 40; ++i) {
        bytes[i] = 0xFF;
    }
    vesk::test::WriteBytes(zip, bytes);
    vesk::test::SignPackage(zip);
    OpenDebugLog();
    auto bundle = ZFileBundle::Open(zip, IndexOf(zip));
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->LoadZFile("bad.lua"), nullptr);
    // The first round follows the failed read, the second follows a successful one; neither may
    // leave state behind that upsets the next.
    for (int round = 0; round < 2; ++round) {
        auto good = bundle->LoadZFile("good.lua");
        ASSERT_TRUE(good) << round;
        EXPECT_TRUE(Text(*good) == Filler(3000));
        ZFile::Store(std::move(good));
    }
}

// An index written for another state of the package points at other
// entries: the reader notices by the name at that position and searches the
// package's own directory instead of returning another file's bytes.
TEST_F(ZFileBundleTest, StaleIndexFallsBackToThePackageDirectory) {
    const std::string zip = MakePackage({{"a.lua", "A"}, {"b.lua", "B"}, {"c.lua", "C"}}, false);
    // Every position is wrong: a.lua points at c.lua, b.lua points at a.lua, and 9 lies outside a
    // package of three entries.
    vesk::test::WriteIndexWithPython(IndexOf(zip), {{"a.lua", 2}, {"b.lua", 0}, {"c.lua", 9}});
    auto bundle = ZFileBundle::Open(zip, IndexOf(zip));
    ASSERT_TRUE(bundle);
    ASSERT_TRUE(bundle->HasIndex());
    for (const auto& [name, text] : std::vector<std::pair<std::string, std::string>>{
             {"a.lua", "A"}, {"b.lua", "B"}, {"c.lua", "C"}}) {
        auto file = bundle->LoadZFile(name);
        ASSERT_TRUE(file) << name;
        EXPECT_EQ(Text(*file), text);
        ZFile::Store(std::move(file));
    }
    // Once a mismatch is proved the index is dropped for this bundle, which is why three wrong
    // positions produce a single warning.
    EXPECT_FALSE(bundle->HasIndex());
    EXPECT_EQ(m_console.Count(rt::LogType::Warning), 1u);
    EXPECT_TRUE(m_console.Contains("Zip index does not match its package"));
}

// An index written before an entry was added lacks its name: the entry is
// still found, through the directory, and a name in neither stays absent.
TEST_F(ZFileBundleTest, IndexLackingANameDoesNotHideTheEntry) {
    const std::string zip = MakePackage({{"a.lua", "A"}, {"b.lua", "B"}, {"new.lua", "N"}}, false);
    vesk::test::WriteIndexWithPython(IndexOf(zip), {{"a.lua", 0}, {"b.lua", 1}});
    auto bundle = ZFileBundle::Open(zip, IndexOf(zip));
    ASSERT_TRUE(bundle);
    // Must come before the lookup of new.lua. A name that the directory lacks too says nothing
    // against the index, so the index stays in use.
    EXPECT_EQ(bundle->LoadZFile("absent.lua"), nullptr);
    EXPECT_TRUE(bundle->HasIndex());
    auto file = bundle->LoadZFile("new.lua");
    ASSERT_TRUE(file);
    EXPECT_EQ(Text(*file), "N");
    ZFile::Store(std::move(file));
    // Finding new.lua in the directory but not in the index proves the index out of date, so it is
    // dropped and a.lua below is located without it.
    EXPECT_FALSE(bundle->HasIndex());
    EXPECT_TRUE(m_console.Contains("Zip index does not match its package"));
    EXPECT_EQ(bundle->GetEntryIndex("a.lua"), 0);
}

// A name absent from the package that shares an indexed name's hash is
// absent, not reported at the other name's position.
TEST_F(ZFileBundleTest, UnindexedNameSharingAHashIsNotFound) {
    const std::string zip = MakePackage({{"aa_", "first"}, {"other.lua", "x"}});
    auto bundle = ZFileBundle::Open(zip, IndexOf(zip));
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->GetEntryIndex("aa_"), 0);
    // A lookup that trusted the hash alone would answer 0, the position of "aa_". Comparing the
    // name stored there is what rules it out.
    EXPECT_EQ(bundle->GetEntryIndex("fa8"), -1);
    EXPECT_EQ(bundle->LoadZFile("fa8"), nullptr);
    EXPECT_TRUE(bundle->HasIndex());  // the index itself is still right
}

TEST_F(ZFileBundleTest, CreateRefusesMissingPartsWithoutTouchingThePool) {
    const std::string zip = MakePackage({{"a.lua", "1"}});
    auto bundle = ZFileBundle::Open(zip, IndexOf(zip));
    ASSERT_TRUE(bundle);
    // The call is used here to read the counter of the pool with this name. An unchanged count
    // afterwards shows that neither refusal made a new record.
    const int before = ObjectPool<ZFile>::CreatePool("ZFilePool", 8, true).countNew;
    // -1 is what GetEntryIndex returns for an unknown name, so an unchecked lookup result ends in
    // a null record.
    EXPECT_EQ(ZFile::Create("a.lua", bundle.get(), -1, nullptr), nullptr);
    EXPECT_EQ(ZFile::Create("a.lua", nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(ObjectPool<ZFile>::CreatePool("ZFilePool", 8, true).countNew, before);
}

TEST_F(ZFileBundleTest, ReloadsARecordFromItsOwnPackageOnly) {
    const std::string zip = MakePackage({{"a.lua", "alpha"}, {"b.lua", "beta"}});
    auto bundle = ZFileBundle::Open(zip, IndexOf(zip));
    // A second bundle over the same file, to show that a record belongs to the bundle object that
    // loaded it and not to the path.
    auto other = ZFileBundle::Open(zip, IndexOf(zip));
    auto a = bundle->LoadZFile("a.lua");
    auto b = bundle->LoadZFile("b.lua");  // reuses the shared buffer
    // Checked before a.lua is reloaded, because the reload writes "alpha" into the buffer that b's
    // bytes occupy.
    EXPECT_EQ(Text(*b), "beta");
    EXPECT_FALSE(other->LoadZFile(*a));
    // Loading b.lua overwrote a's bytes; this reads them again into the existing record.
    EXPECT_TRUE(bundle->LoadZFile(*a));
    EXPECT_EQ(Text(*a), "alpha");
    ZFile::Store(std::move(a));
    ZFile::Store(std::move(b));
}

// Methods the direct reader does not serve (bzip2 here) go through libzip,
// with the same whole-or-nothing result.
TEST_F(ZFileBundleTest, OtherCompressionMethodsAreReadThroughLibzip) {
    vesk::test::TempDir src;
    const std::string text = Filler(20000);
    src.Write("bz.lua", text);
    using Why = ZFileBundle::ReadError;
    struct Case {
        const char* zipPassword;  // empty: not encrypted
        const char* adapterPassword;
        Why why;
    };
    // libzip asks the adapter for the password at each read of such an entry.
    const Case cases[] = {{"", nullptr, Why::None},
                          {"bz-word", "bz-word", Why::None},
                          {"bz-word", "other", Why::WrongPassword},
                          {"bz-word", nullptr, Why::WrongPassword}};
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets a new file name, because the zip tool updates an existing archive instead
        // of starting over.
        const auto zip = m_root.path() / ("bz" + std::to_string(++n) + ".zip");
        const std::string password =
            *c.zipPassword ? std::string(" -P ") + c.zipPassword : std::string();
        // Runs inside the source directory so that the entry is named plain bz.lua, the name
        // loaded below.
        const auto made = vesk::test::RunCommand("cd " + vesk::test::ShellQuote(src.str()) +
                                                 " && zip -q -Z bzip2" + password + " " +
                                                 vesk::test::ShellQuote(zip.string()) + " bz.lua");
        ASSERT_EQ(made.exitCode, 0);
        // Confirms that the tool really used bzip2; with another method the test could pass
        // without going through libzip.
        ASSERT_NE(vesk::test::RunCommand("unzip -v " + vesk::test::ShellQuote(zip.string()))
                      .output.find("BZip2"),
                  std::string::npos);
        vesk::test::SignPackage(zip);
        VeskAdapter::SetAdapter(
            c.adapterPassword ? std::make_unique<FixedPassword>(c.adapterPassword) : nullptr);
        auto bundle = ZFileBundle::Open(zip.string(), "");
        ASSERT_TRUE(bundle);
        Why why = Why::Damaged;
        auto file = bundle->LoadZFile("bz.lua", why);
        EXPECT_EQ(why, c.why) << n;
        ASSERT_EQ(file != nullptr, c.why == Why::None) << n;
        if (file) {
            EXPECT_TRUE(Text(*file) == text);
        }
        ZFile::Store(std::move(file));
    }
}

// A signed package whose central directory lies about an entry (sizes,
// offset, CRC) yields that entry as not found, never bytes from elsewhere.
TEST_F(ZFileBundleTest, DirectoryRecordsThatLieAreNotFound) {
    struct Case {
        const char* what;
        std::size_t field;  // offset inside the central directory record
        std::uint32_t value;
    };
    // Each case falsifies one field of the second entry, whose real data is 21 bytes long, so 500
    // and 3 are wrong on either side. Offset 1 lies inside the first record, where no header
    // starts.
    const Case cases[] = {{"compressed size beyond the file", 20, 0x00FFFFF0},
                          {"size larger than the data", 24, 500},
                          {"size smaller than the data", 24, 3},
                          {"local header offset beyond the file", 42, 0x00FFFFF0},
                          {"local header offset at another record", 42, 1},
                          {"wrong CRC", 16, 0x12345678}};
    OpenDebugLog();
    for (const Case& c : cases) {
        // Rebuilt for every case, so that a falsified field does not carry over into the next one.
        const std::string zip = MakePackage({{"first.lua", "return 'first entry'", false, true},
                                             {"second.lua", "return 'second entry'", false, true}},
                                            true, false);
        auto bytes = vesk::test::ReadBytes(zip);
        // The second central directory record: after the first one's name.
        std::size_t at = vesk::test::FindBytes(bytes, "PK\x01\x02");
        // The search runs on a copy that starts 4 bytes after the first signature, so its result
        // is relative to that copy and at + 4 is added back. If the first record starts at 100 and
        // takes 55 bytes, the copy starts at 104, the match is at 51, and 51 + 104 = 155.
        at = vesk::test::FindBytes(std::vector<std::uint8_t>(bytes.begin() + at + 4, bytes.end()),
                                   "PK\x01\x02") +
             at + 4;
        for (int i = 0; i < 4; ++i) {
            // Zip fields are little-endian: 500 is written as F4 01 00 00.
            bytes[at + c.field + i] = static_cast<std::uint8_t>(c.value >> (8 * i));
        }
        vesk::test::WriteBytes(zip, bytes);
        vesk::test::SignPackage(zip);
        auto bundle = ZFileBundle::Open(zip, IndexOf(zip));
        if (!bundle) {
            continue;  // refused as a whole by the zip reader: as good
        }
        auto file = bundle->LoadZFile("second.lua");
        EXPECT_TRUE(file == nullptr || Text(*file) == "return 'second entry'") << c.what;
        EXPECT_EQ(file, nullptr) << c.what;
        ZFile::Store(std::move(file));
    }
}

// Gives one line per entry, the name followed by bit 0 of its flags, which marks encryption:
// "a.lua 1" is an encrypted entry.
std::string ZipListing(const std::string& zip) {
    return vesk::test::RunCommand(
               "python3 -c \"import sys, zipfile; "
               "[print(i.filename, i.flag_bits & 1) for i in "
               "zipfile.ZipFile(sys.argv[1]).infolist()]\" " +
               vesk::test::ShellQuote(zip))
        .output;
}

// An update adds, replaces and removes entries; the commit writes the new
// package and its signature in place, encrypts the added entries like the
// others, and leaves the index file as it was (its positions go stale, the
// lookups notice).
TEST_F(ZFileBundleTest, UpdateAddsReplacesAndRemovesEntriesAndCommitsSigned) {
    vesk::test::TempDir src;
    src.Write("a.lua", "old a");
    src.Write("b.lua", "old b");
    const auto zip = m_root.path() / "upd.zip";
    vesk::test::MakePasswordZipWithZipTool(src.path(), zip, "pw");
    ZipFileWithIndex::CreateIndexFile(zip.string());
    vesk::test::SignPackage(zip);
    // Kept to show later that the commit does not rewrite the index.
    const std::string indexBefore = vesk::test::ReadFile(IndexOf(zip.string()));
    VeskAdapter::SetAdapter(std::make_unique<FixedPassword>("pw"));
    OpenDebugLog();
    auto bundle = ZFileBundle::Open(zip.string(), IndexOf(zip.string()));
    ASSERT_TRUE(bundle);

    std::istringstream early("too early");
    // Without an open update, Add and Remove fail, while a commit succeeds because there is
    // nothing to write.
    EXPECT_FALSE(bundle->Add(early, "early.lua").ok());
    EXPECT_TRUE(m_console.Contains("Call BeginUpdate first!"));
    EXPECT_FALSE(bundle->Remove("a.lua"));
    EXPECT_TRUE(bundle->CommitUpdate("").ok());  // nothing open: nothing to do

    ASSERT_TRUE(bundle->BeginUpdate().ok());
    EXPECT_TRUE(bundle->IsUpdating());
    std::istringstream added("return 'new'");
    added.seekg(5);  // read from position 0 whatever the caller left
    ASSERT_TRUE(bundle->Add(added, "sub/new.lua").ok());
    std::istringstream replaced("new a");
    // Adding under an existing name replaces that entry.
    ASSERT_TRUE(bundle->Add(replaced, "a.lua").ok());
    EXPECT_TRUE(bundle->Remove("b.lua"));
    EXPECT_FALSE(bundle->Remove("never.lua"));

    const auto packageBefore = vesk::test::ReadBytes(zip);
    // A commit without a key fails but keeps the update open, so the pending changes survive and
    // the commit with a key below can still write them.
    const rt::Status keyless = bundle->CommitUpdate("");
    EXPECT_FALSE(keyless.ok());
    EXPECT_NE(keyless.message().find("no signing key"), std::string::npos);
    EXPECT_TRUE(bundle->IsUpdating());
    EXPECT_TRUE(vesk::test::ReadBytes(zip) == packageBefore);

    const std::string key = vesk::test::ReadFile(vesk::test::DevelopmentKeyPath());
    ASSERT_TRUE(bundle->CommitUpdate(key).ok());
    EXPECT_FALSE(bundle->IsUpdating());
    EXPECT_EQ(vesk::test::ReadFile(IndexOf(zip.string())), indexBefore);
    const std::string listing = ZipListing(zip.string());
    EXPECT_NE(listing.find("sub/new.lua 1"), std::string::npos) << listing;
    EXPECT_NE(listing.find("a.lua 1"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("b.lua"), std::string::npos) << listing;

    // The first round reads through the bundle that made the commit, the second through a fresh
    // Open. Both must cope with the index file that still describes the old package.
    for (int reopened = 0; reopened < 2; ++reopened) {
        if (reopened == 1) {
            bundle = ZFileBundle::Open(zip.string(), IndexOf(zip.string()));
            ASSERT_TRUE(bundle);  // the new signature verifies
        }
        for (const auto& [name, text] : std::vector<std::pair<std::string, std::string>>{
                 {"a.lua", "new a"}, {"sub/new.lua", "return 'new'"}}) {
            auto file = bundle->LoadZFile(name);
            ASSERT_TRUE(file) << name << " " << reopened;
            EXPECT_EQ(Text(*file), text);
            ZFile::Store(std::move(file));
        }
        EXPECT_EQ(bundle->LoadZFile("b.lua"), nullptr);
    }
}

// A commit that cannot be signed writes nothing and drops the update.
TEST_F(ZFileBundleTest, UpdateWithAKeyThatDoesNotSignWritesNothing) {
    const std::string zip = MakePackage({{"a.lua", "A"}});
    auto bundle = ZFileBundle::Open(zip, IndexOf(zip));
    ASSERT_TRUE(bundle);
    ASSERT_TRUE(bundle->BeginUpdate().ok());
    EXPECT_TRUE(bundle->Remove("a.lua"));
    const auto before = vesk::test::ReadBytes(zip);
    // Unlike the empty key in the test above, a key that cannot sign ends the update, and the
    // pending removal is lost with it.
    EXPECT_FALSE(bundle->CommitUpdate("not a key").ok());
    EXPECT_FALSE(bundle->IsUpdating());
    EXPECT_TRUE(vesk::test::ReadBytes(zip) == before);
    // The entry still loads, so the abandoned removal left no trace in the open bundle either.
    auto file = bundle->LoadZFile("a.lua");
    ASSERT_TRUE(file);
    ZFile::Store(std::move(file));
}

// A record read before an update moved its entry reads its own file again,
// found by name, not whatever now sits at its old position.
TEST_F(ZFileBundleTest, RecordReadBeforeAnUpdateReloadsItsOwnEntry) {
    const std::string zip = MakePackage({{"x.lua", "X"}, {"y.lua", "Y"}});
    auto bundle = ZFileBundle::Open(zip, IndexOf(zip));
    ASSERT_TRUE(bundle);
    auto y = bundle->LoadZFile("y.lua");
    ASSERT_TRUE(y);
    // Together with the check on z.lua below, this sets up the trap: y.lua was read at position 1,
    // and after the commit position 1 holds z.lua.
    ASSERT_EQ(y->EntryIndex(), 1);
    ASSERT_TRUE(bundle->BeginUpdate().ok());
    EXPECT_TRUE(bundle->Remove("x.lua"));
    std::istringstream z("Z");
    ASSERT_TRUE(bundle->Add(z, "z.lua").ok());
    ASSERT_TRUE(bundle->CommitUpdate(vesk::test::ReadFile(vesk::test::DevelopmentKeyPath())).ok());
    ASSERT_EQ(bundle->GetEntryIndex("z.lua"), 1);
    // A reload by the remembered position would return "Z".
    EXPECT_TRUE(bundle->LoadZFile(*y));
    EXPECT_EQ(Text(*y), "Y");
    ZFile::Store(std::move(y));
}

TEST_F(ZFileBundleTest, NotAZipIsRefusedCleanly) {
    m_root.Write("junk.zip", "this is not an archive");
    // Signed because an unsigned file would be refused for that reason first, and the archive
    // check would not be reached.
    vesk::test::SignPackage(m_root.path() / "junk.zip");
    EXPECT_EQ(ZFileBundle::Open((m_root.path() / "junk.zip").string(), ""), nullptr);
    EXPECT_TRUE(m_console.Contains("Package is not a readable zip archive"));
}

}  // namespace
}  // namespace Engine::Framework
