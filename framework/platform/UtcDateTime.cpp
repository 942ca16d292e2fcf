#include "framework/platform/UtcDateTime.h"

#include <fmt/format.h>

#include <cstdlib>

namespace Engine::Framework {
namespace {

// Howard Hinnant's civil-date algorithms (days since 1970-01-01).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, int& year, int& month, int& day) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2 ? 1 : 0));
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0);
}

bool Digits(std::string_view text, std::size_t at, std::size_t count, int& out) {
    if (at + count > text.size()) {
        return false;
    }
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
        value = value * 10 + (text[i] - '0');
    }
    out = value;
    return true;
}

int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

std::int64_t UtcDateTime::DayNumber(std::int64_t utcMillis) {
    return FloorDiv(utcMillis, kMillisPerDay);
}

std::int64_t UtcDateTime::MidnightOf(std::int64_t utcMillis) {
    return DayNumber(utcMillis) * kMillisPerDay;
}

DateTime UtcDateTime::FromUnixMillis(std::int64_t utcMillis) {
    DateTime dt;
    const std::int64_t days = DayNumber(utcMillis);
    CivilFromDays(days, dt.year, dt.month, dt.day);
    const std::int64_t ofDay = utcMillis - days * kMillisPerDay;
    dt.hour = static_cast<int>(ofDay / 3'600'000);
    dt.minute = static_cast<int>(ofDay / 60'000 % 60);
    dt.second = static_cast<int>(ofDay / 1000 % 60);
    dt.millisecond = static_cast<int>(ofDay % 1000);
    dt.isUtc = true;
    return dt;
}

std::int64_t UtcDateTime::ToUnixMillis(const DateTime& dt, int zoneOffsetMinutes) {
    const std::int64_t days =
        DaysFromCivil(dt.year, static_cast<unsigned>(dt.month), static_cast<unsigned>(dt.day));
    std::int64_t millis = days * kMillisPerDay + dt.hour * 3'600'000LL + dt.minute * 60'000LL +
                          dt.second * 1000LL + dt.millisecond;
    if (!dt.isUtc) {
        millis -= static_cast<std::int64_t>(zoneOffsetMinutes) * 60'000;
    }
    return millis;
}

std::string UtcDateTime::FormatSeconds(std::int64_t utcMillis) {
    const DateTime dt = FromUnixMillis(utcMillis);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", dt.year, dt.month, dt.day, dt.hour,
                       dt.minute, dt.second);
}

std::string UtcDateTime::FormatRoundTrip(std::int64_t utcMillis) {
    const DateTime dt = FromUnixMillis(utcMillis);
    // The clock has millisecond resolution: the last four of seven digits are 0.
    return fmt::format("{}.{:03}0000Z", FormatSeconds(utcMillis), dt.millisecond);
}

std::optional<std::int64_t> UtcDateTime::Parse(std::string_view text) {
    DateTime dt;
    if (!Digits(text, 0, 4, dt.year) || text.size() < 19 || text[4] != '-' ||
        !Digits(text, 5, 2, dt.month) || text[7] != '-' || !Digits(text, 8, 2, dt.day) ||
        text[10] != 'T' || !Digits(text, 11, 2, dt.hour) || text[13] != ':' ||
        !Digits(text, 14, 2, dt.minute) || text[16] != ':' || !Digits(text, 17, 2, dt.second)) {
        return std::nullopt;
    }
    if (dt.month < 1 || dt.month > 12 || dt.day < 1 || dt.day > DaysInMonth(dt.year, dt.month) ||
        dt.hour > 23 || dt.minute > 59 || dt.second > 59) {
        return std::nullopt;
    }
    std::size_t at = 19;
    if (at < text.size() && text[at] == '.') {
        const std::size_t start = ++at;
        int fraction = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            if (at - start < 3) {
                fraction = fraction * 10 + (text[at] - '0');
            }
            ++at;
        }
        const std::size_t count = at - start;
        if (count == 0 || count > 7) {
            return std::nullopt;
        }
        for (std::size_t i = count; i < 3; ++i) {
            fraction *= 10;
        }
        dt.millisecond = fraction;
    }
    if (at < text.size() && text[at] == 'Z') {
        ++at;
    }
    if (at != text.size()) {
        return std::nullopt;
    }
    return ToUnixMillis(dt, 0);
}

std::string UtcDateTime::OffsetText(int zoneOffsetMinutes) {
    const int magnitude = std::abs(zoneOffsetMinutes);
    return fmt::format("{}{:02}:{:02}", zoneOffsetMinutes < 0 ? "-" : "", magnitude / 60,
                       magnitude % 60);
}

}  // namespace Engine::Framework
