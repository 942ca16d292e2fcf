// UtcDateTime: calendar dates and times as the analytics records write
// them, computed from Unix milliseconds (the runtime clock's UtcNowMillis)
// with the proleptic Gregorian calendar, so no C library time zone state is
// involved.
//
// Thread rule: any thread (pure functions).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Engine::Framework {

// A calendar date and time; `isUtc` false means the local zone's wall time.
struct DateTime {
    int year = 1970;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    bool isUtc = true;
};

class UtcDateTime {
public:
    static constexpr std::int64_t kMillisPerDay = 86'400'000;

    // Days since 1970-01-01 of the UTC calendar date of the instant (floor).
    static std::int64_t DayNumber(std::int64_t utcMillis);
    // Unix milliseconds of 00:00 UTC of that day.
    static std::int64_t MidnightOf(std::int64_t utcMillis);

    static DateTime FromUnixMillis(std::int64_t utcMillis);
    // `zoneOffsetMinutes` (east positive) turns a local date-time into UTC.
    static std::int64_t ToUnixMillis(const DateTime& dateTime, int zoneOffsetMinutes);

    // "yyyy-MM-ddTHH:mm:ss.fffffffZ": seven fraction digits, UTC.
    static std::string FormatRoundTrip(std::int64_t utcMillis);
    // "yyyy-MM-ddTHH:mm:ss", UTC, no zone suffix.
    static std::string FormatSeconds(std::int64_t utcMillis);
    // Reads "yyyy-MM-ddTHH:mm:ss" with an optional fraction of up to seven
    // digits and an optional "Z"; nullopt for anything else (a stored value
    // that does not parse counts as absent).
    static std::optional<std::int64_t> Parse(std::string_view text);

    // "08:00" for eight hours east of UTC, "-05:30" west of it.
    static std::string OffsetText(int zoneOffsetMinutes);
};

}  // namespace Engine::Framework
