#include "framework/platform/UtcDateTime.h"

#include <gtest/gtest.h>

#include "tests/support/HostFacts.h"

namespace {

using Engine::Framework::DateTime;
using Engine::Framework::UtcDateTime;

TEST(UtcDateTime, FormatsAgreeWithTheDateTool) {
    for (const std::int64_t millis :
         {std::int64_t{0}, std::int64_t{951782400000}, std::int64_t{1700000000123},
          std::int64_t{4102444799999}, std::int64_t{-86400001}}) {
        const std::string seconds =
            std::to_string(millis >= 0 ? millis / 1000 : (millis - 999) / 1000);
        const std::string expected =
            vesk::test::CommandOutput("date -u -d @" + seconds + " +%Y-%m-%dT%H:%M:%S");
        EXPECT_EQ(UtcDateTime::FormatSeconds(millis), expected) << millis;
    }
    EXPECT_EQ(UtcDateTime::FormatRoundTrip(1700000000123), "2023-11-14T22:13:20.1230000Z");
    EXPECT_EQ(UtcDateTime::FormatRoundTrip(951782400000), "2000-02-29T00:00:00.0000000Z");
}

TEST(UtcDateTime, ParseReadsWhatFormatWritesAndNothingElse) {
    for (const std::int64_t millis :
         {std::int64_t{0}, std::int64_t{1700000000123}, std::int64_t{951868799999}}) {
        EXPECT_EQ(UtcDateTime::Parse(UtcDateTime::FormatRoundTrip(millis)), millis);
        EXPECT_EQ(UtcDateTime::Parse(UtcDateTime::FormatSeconds(millis)), millis / 1000 * 1000);
    }
    EXPECT_EQ(UtcDateTime::Parse("2023-11-14T22:13:20.5"), 1699999999000 + 1500);
    for (const char* bad :
         {"", "garbage", "2023-11-14", "2023-13-01T00:00:00", "2023-02-29T00:00:00",
          "2023-11-14T24:00:00", "2023-11-14T22:13:20.", "2023-11-14T22:13:20.12345678Z",
          "2023-11-14T22:13:20Zjunk", "2023-11-14 22:13:20"}) {
        EXPECT_EQ(UtcDateTime::Parse(bad), std::nullopt) << bad;
    }
}

TEST(UtcDateTime, MidnightAndDayNumbers) {
    const std::int64_t at2330 = *UtcDateTime::Parse("2024-03-09T23:30:00");
    EXPECT_EQ(UtcDateTime::FormatSeconds(UtcDateTime::MidnightOf(at2330)), "2024-03-09T00:00:00");
    // Two days of cache time from 23:30: midnight at the start of the day two days later, 24.5 h
    // on.
    const std::int64_t end = UtcDateTime::MidnightOf(at2330) + 2 * UtcDateTime::kMillisPerDay;
    EXPECT_EQ(end - at2330, 24 * 3'600'000 + 1'800'000);
    EXPECT_EQ(UtcDateTime::DayNumber(*UtcDateTime::Parse("2024-03-10T00:00:00")) -
                  UtcDateTime::DayNumber(at2330),
              1);
    EXPECT_EQ(UtcDateTime::DayNumber(-1), -1);
}

TEST(UtcDateTime, LocalTimesConvertWithTheZoneOffset) {
    DateTime local{2024, 1, 1, 8, 0, 0, 250, false};
    EXPECT_EQ(UtcDateTime::ToUnixMillis(local, 480), *UtcDateTime::Parse("2024-01-01T00:00:00.25"));
    local.isUtc = true;
    EXPECT_EQ(UtcDateTime::ToUnixMillis(local, 480), *UtcDateTime::Parse("2024-01-01T08:00:00.25"));
}

TEST(UtcDateTime, OffsetText) {
    EXPECT_EQ(UtcDateTime::OffsetText(480), "08:00");
    EXPECT_EQ(UtcDateTime::OffsetText(0), "00:00");
    EXPECT_EQ(UtcDateTime::OffsetText(345), "05:45");
    EXPECT_EQ(UtcDateTime::OffsetText(-330), "-05:30");
}

}  // namespace
