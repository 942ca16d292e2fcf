// GameVersion: the three-number version "dlc.cs.res" used for application
// packages and hot updates, compared number by number in that order.
//
// A version text is exactly three parts joined by "."; each part is a decimal
// 32-bit integer (an optional "-" and digits, nothing else). The numbers are
// 0 until a valid text is set; an empty text means no version.
//
// Thread rule: a plain value; use one object from one thread at a time.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Engine::Framework {

// A version text with three parts of which one is not a decimal 32-bit integer.
class GameVersionFormatError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

class GameVersion {
public:
    static constexpr int DLC_INDEX = 0;
    static constexpr int CS_INDEX = 1;
    static constexpr int RES_INDEX = 2;
    static constexpr int VERSION_LENGTH = 3;

    GameVersion() = default;
    // Applies ResetGameVersion(strVersion); may raise GameVersionFormatError.
    explicit GameVersion(std::string_view strVersion) { ResetGameVersion(strVersion); }

    // The three numbers of a version text: nullopt for an empty text or one
    // without exactly three parts; GameVersionFormatError when it has three
    // parts and one is not a number.
    static std::optional<std::array<std::int32_t, VERSION_LENGTH>> Parse(
        std::string_view strVersion);
    // True when the text is a complete, valid version.
    static bool IsValid(std::string_view strVersion) noexcept;
    // True when the text is valid and written the one way the numbers print:
    // no sign, no leading zeros ("1.2.3", not "01.2.3" or "1.-2.3"), so it
    // may name a file.
    static bool IsCanonical(std::string_view strVersion) noexcept;

    // An empty text or one without three parts changes nothing. A text with
    // three parts of which one is not a number raises GameVersionFormatError,
    // again changing nothing (all parts are parsed before anything is set).
    void ResetGameVersion(std::string_view strVersion);

    bool IsEmpty() const { return _strVersion.empty(); }
    // Strictly greater, comparing DLC, then CS, then RES.
    bool IsBigger(const GameVersion& other) const;
    // All three numbers equal; the texts are not compared.
    bool IsEqual(const GameVersion& other) const;
    // Only the first true flag counts: DLC+1 with CS and RES reset to 1, or
    // CS+1, or RES+1. The text is rebuilt from the numbers in every case.
    void Upgrade(bool IsAddDLC, bool IsAddCSharp, bool IsAddRes);
    void CreateStrVersion();

    const std::string& StrVersion() const { return _strVersion; }
    std::int32_t NumberDlc() const { return _numberDlc; }
    std::int32_t NumberCs() const { return _numberCs; }
    std::int32_t NumberRes() const { return _numberRes; }

private:
    std::string _strVersion;
    std::int32_t _numberDlc = 0;
    std::int32_t _numberCs = 0;
    std::int32_t _numberRes = 0;
};

}  // namespace Engine::Framework
