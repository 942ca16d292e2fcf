/*
 * Turns version texts into three numbers and back, and orders versions by those numbers. Parse is
 * the single way in: it splits at the dots, converts each part and reports a wrong shape by
 * nullopt but a bad number by an exception. The validity checks and ResetGameVersion build on it.
 * The text and the numbers are stored side by side, so code that changes the numbers must also
 * renew the text.
 */
#include "framework/data/GameVersion.h"

#include <charconv>
#include <vector>

namespace Engine::Framework {
namespace {

// Every part between dots, empty ones included.
std::vector<std::string_view> SplitAtDots(std::string_view text) {
    // The parts are views into `text` and must not outlive it. "1..3" gives "1", "" and "3", so a
    // missing number still counts as a part.
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = text.find('.', start);
        if (dot == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, dot - start));
        start = dot + 1;
    }
}

std::optional<std::int32_t> ParseNumber(std::string_view part) {
    std::int32_t value = 0;
    const char* const end = part.data() + part.size();
    const auto [stop, error] = std::from_chars(part.data(), end, value);
    // from_chars takes no plus sign or leading space and reports overflow; the test on `stop`
    // refuses trailing characters, as in "12a".
    if (part.empty() || error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

// Two's-complement wrap, as the version numbers behave at the top of their range.
std::int32_t Next(std::int32_t n) {
    // Adding as unsigned avoids signed overflow: 2147483647 becomes -2147483648.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(n) + 1u);
}

}  // namespace

std::optional<std::array<std::int32_t, GameVersion::VERSION_LENGTH>> GameVersion::Parse(
    std::string_view strVersion) {
    if (strVersion.empty()) {
        return std::nullopt;
    }
    const std::vector<std::string_view> parts = SplitAtDots(strVersion);
    // The shape is tested before the numbers: "1.x" gives nullopt, while "1.x.3" throws below.
    if (parts.size() != VERSION_LENGTH) {
        return std::nullopt;
    }
    std::array<std::int32_t, VERSION_LENGTH> numbers{};
    for (int i = 0; i < VERSION_LENGTH; ++i) {
        const std::optional<std::int32_t> number = ParseNumber(parts[i]);
        if (!number) {
            throw GameVersionFormatError("version part is not a number: \"" +
                                         std::string(parts[i]) + "\" in \"" +
                                         std::string(strVersion) + "\"");
        }
        numbers[i] = *number;
    }
    return numbers;
}

bool GameVersion::IsValid(std::string_view strVersion) noexcept {
    try {
        return Parse(strVersion).has_value();
    } catch (const std::exception&) {
        return false;
    }
}

bool GameVersion::IsCanonical(std::string_view strVersion) noexcept {
    try {
        const auto numbers = Parse(strVersion);
        if (!numbers) {
            return false;
        }
        GameVersion printed;
        for (const std::int32_t n : *numbers) {
            // A sign must be refused here, because "1.-2.3" would print back unchanged and pass
            // the comparison below.
            if (n < 0) {
                return false;
            }
        }
        printed._numberDlc = (*numbers)[DLC_INDEX];
        printed._numberCs = (*numbers)[CS_INDEX];
        printed._numberRes = (*numbers)[RES_INDEX];
        printed.CreateStrVersion();
        // Printing the numbers exposes other spellings: "1.02.3" prints as "1.2.3" and "-0" as
        // "0", so neither matches.
        return printed._strVersion == strVersion;
    } catch (const std::exception&) {
        return false;
    }
}

void GameVersion::ResetGameVersion(std::string_view strVersion) {
    const auto numbers = Parse(strVersion);
    if (!numbers) {
        return;
    }
    // The text is kept as given: "01.2.3" stays so while the numbers are 1, 2 and 3.
    _strVersion = std::string(strVersion);
    _numberDlc = (*numbers)[DLC_INDEX];
    _numberCs = (*numbers)[CS_INDEX];
    _numberRes = (*numbers)[RES_INDEX];
}

bool GameVersion::IsBigger(const GameVersion& other) const {
    // The first differing number decides, compared as a number: 1.10.0 is bigger than 1.9.5.
    if (_numberDlc != other._numberDlc) {
        return _numberDlc > other._numberDlc;
    }
    if (_numberCs != other._numberCs) {
        return _numberCs > other._numberCs;
    }
    return _numberRes > other._numberRes;
}

bool GameVersion::IsEqual(const GameVersion& other) const {
    return _numberDlc == other._numberDlc && _numberCs == other._numberCs &&
           _numberRes == other._numberRes;
}

// From 1.4.7, a DLC step gives 2.1.1, a CS step 1.5.7 with RES kept, and a RES step 1.4.8. With no
// flag set, an empty version still gains the text "0.0.0".
void GameVersion::Upgrade(bool IsAddDLC, bool IsAddCSharp, bool IsAddRes) {
    if (IsAddDLC) {
        _numberDlc = Next(_numberDlc);
        _numberCs = 1;
        _numberRes = 1;
    } else if (IsAddCSharp) {
        _numberCs = Next(_numberCs);
    } else if (IsAddRes) {
        _numberRes = Next(_numberRes);
    }
    CreateStrVersion();
}

void GameVersion::CreateStrVersion() {
    _strVersion = std::to_string(_numberDlc) + "." + std::to_string(_numberCs) + "." +
                  std::to_string(_numberRes);
}

}  // namespace Engine::Framework
