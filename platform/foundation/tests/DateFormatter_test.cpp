// SPDX-License-Identifier: Apache-2.0
#include "platform/foundation/DateFormatter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "platform/foundation/Calendar.h"
#include "platform/foundation/Date.h"

namespace platform {
namespace {

// 2026-03-05T14:07:09.123Z
const Clock::Wall instant = Date::fromMilliseconds1970(1772719629123.0);

// Dereferences the lookup without a check, so id must be a zone that TimeZone::named() knows.
TimeZone zone(const char* id) { return *TimeZone::named(id); }

// The codeset after "." and the modifier after "@" are cut off and "-" becomes "_", so
// "sr_RS@latin" gives "sr_RS". The region is not simply the second part: in "zh_Hans_CN" the
// script is passed over and CN is found. The POSIX names "C" and "POSIX" stand for en_US.
TEST(LocaleTest, IdentifiersFromEnvironmentFormsAndTheirCodes) {
  struct Case {
    const char* given;
    const char* identifier;
    std::optional<std::string> language;
    std::optional<std::string> region;
  };
  const Case cases[] = {
      {"de_DE.UTF-8", "de_DE", "de", "DE"},
      {"fr", "fr", "fr", std::nullopt},
      {"en-GB", "en_GB", "en", "GB"},
      {"sr_RS@latin", "sr_RS", "sr", "RS"},
      {"zh_Hans_CN", "zh_Hans_CN", "zh", "CN"},
      {"en_US_POSIX", "en_US_POSIX", "en", "US"},
      {"C", "en_US", "en", "US"},
      {"C.UTF-8", "en_US", "en", "US"},
      {"POSIX", "en_US", "en", "US"},
      {"", "en_US", "en", "US"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    const Locale locale(c.given);
    EXPECT_EQ(locale.identifier(), c.identifier);
    EXPECT_EQ(locale.languageCode(), c.language);
    EXPECT_EQ(locale.regionCode(), c.region);
  }
}

// No call refreshes anything between the changes, so current() has to notice a changed environment
// by itself. An override set for testing beats both variables until std::nullopt removes it.
TEST(LocaleTest, CurrentReadsLcAllBeforeLangAndCanBeReplacedForTests) {
  ::setenv("LANG", "de_DE.UTF-8", 1);
  ::setenv("LC_ALL", "fr_CA.UTF-8", 1);
  EXPECT_EQ(Locale::current().identifier(), "fr_CA");
  ::unsetenv("LC_ALL");
  EXPECT_EQ(Locale::current().identifier(), "de_DE");
  Locale::setCurrentForTesting(Locale("nb_NO"));
  EXPECT_EQ(Locale::current().identifier(), "nb_NO");
  // Ends the override; without this the next check, and later tests in the process, would still
  // see nb_NO.
  Locale::setCurrentForTesting(std::nullopt);
  ::unsetenv("LANG");
  EXPECT_EQ(Locale::current().identifier(), "en_US");
}

TEST(TimeZoneTest, UnknownNamesGiveNoZone) {
  EXPECT_EQ(TimeZone::named("Europe/Berlin")->identifier(), "Europe/Berlin");
  EXPECT_FALSE(TimeZone::named("Mars/Olympus_Mons"));
  EXPECT_FALSE(TimeZone::named(""));
  TimeZone::setCurrentForTesting(zone("Asia/Tokyo"));
  EXPECT_EQ(TimeZone::current().identifier(), "Asia/Tokyo");
  // The override is process-wide, so it is taken back before other tests ask for the current zone.
  TimeZone::setCurrentForTesting(std::nullopt);
}

TEST(DateFormatterTest, PatternsInSeveralLocalesAndZones) {
  struct Case {
    const char* pattern;
    const char* locale;
    const char* zone;
    const char* expected;
  };
  // One instant, 14:07:09.123 UTC, is read in several zones: Kolkata at +5:30 shows 19:37, and
  // Auckland at +13 in March is already at 03:07 on the 6th. An unquoted Z prints the offset,
  // while a quoted 'Z' is a plain letter and is right only because that row uses GMT.
  const Case cases[] = {
      {"yyyy-MM-dd'T'HH:mm:ss.SSSZ", "en_US_POSIX", "Europe/Berlin", "2026-03-05T15:07:09.123+0100"},
      {"yyyy-MM-dd'T'HH:mm:ss.SSSZ", "de_DE", "America/New_York", "2026-03-05T09:07:09.123-0500"},
      {"yyyy-MM-dd'T'HH:mm:ss.SSSZ", "en_US", "GMT", "2026-03-05T14:07:09.123+0000"},
      {"yyyy'-'MM'-'dd'T'HH':'mm':'ss.SSS'Z'", "en_US_POSIX", "GMT", "2026-03-05T14:07:09.123Z"},
      {"yyyy-MM-dd", "en_US_POSIX", "Asia/Tokyo", "2026-03-05"},
      {"HH:mm", "de_DE", "Europe/Berlin", "15:07"},
      {"HH:mm", "en_US", "America/New_York", "09:07"},
      {"H:mm", "en_US", "America/New_York", "9:07"},
      {"H:mm", "fr_FR", "Asia/Kolkata", "19:37"},
      {"dd-MM-yyyy HH-mm-ss", "de_DE", "Europe/Berlin", "05-03-2026 15-07-09"},
      {"dd-MM-yyyy HH-mm-ss", "en_US", "Pacific/Auckland", "06-03-2026 03-07-09"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " " + c.locale + " " + c.zone);
    const DateFormatter formatter(c.pattern, Locale(c.locale), zone(c.zone));
    EXPECT_EQ(formatter.stringFromDate(instant), c.expected);
    // The pattern must come back exactly as given, quotes included, whatever the locale.
    EXPECT_EQ(formatter.dateFormat(), c.pattern);
  }
}

TEST(DateFormatterTest, ShortAndMediumStylesFollowTheLocale) {
  using Style = DateFormatter::Style;
  struct Case {
    Style date;
    Style time;
    const char* locale;
    const char* zone;
    const char* expected;
  };
  // Short does not mean a two-digit year everywhere: en_GB writes 2026 where en_US and de_DE write
  // 26. The English time has a narrow no-break space (U+202F) before AM, so an ordinary space
  // there would not compare equal.
  const Case cases[] = {
      {Style::short_, Style::none, "en_US", "America/New_York", "3/5/26"},
      {Style::short_, Style::none, "de_DE", "Europe/Berlin", "05.03.26"},
      {Style::short_, Style::none, "en_GB", "Pacific/Auckland", "06/03/2026"},
      {Style::none, Style::short_, "de_DE", "Europe/Berlin", "15:07"},
      {Style::none, Style::short_, "en_US", "America/New_York", "9:07\u202fAM"},
      {Style::medium, Style::none, "en_US", "America/New_York", "Mar 5, 2026"},
      {Style::medium, Style::none, "de_DE", "Europe/Berlin", "05.03.2026"},
      {Style::medium, Style::short_, "de_DE", "Europe/Berlin", "05.03.2026, 15:07"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " " + c.zone);
    EXPECT_EQ(DateFormatter::styled(c.date, c.time, Locale(c.locale), zone(c.zone)).stringFromDate(instant),
              c.expected);
  }
}

// Parsing has to consume the whole text: "12:30:00" starts with a valid HH:mm but is refused for
// what follows it. Out-of-range fields are refused too and not carried over, so 25:00 does not
// become 01:00 on the next day.
TEST(DateFormatterTest, ParsesWhatItFormatsAndRejectsTheRest) {
  const DateFormatter iso("yyyy-MM-dd'T'HH:mm:ss.SSSZ", Locale::posix(), zone("America/New_York"));
  // The offset in the text wins over the formatter's own New York zone: 15:07:09 at +0100 is
  // 14:07:09 UTC.
  EXPECT_EQ(iso.dateFromString("2026-03-05T15:07:09.123+0100"), instant);
  EXPECT_EQ(iso.dateFromString(iso.stringFromDate(instant)), instant);

  const DateFormatter stamp("dd-MM-yyyy HH-mm-ss", Locale("de_DE"), zone("Europe/Berlin"));
  // The pattern has no milliseconds, so the .123 of the instant is gone and the expected value
  // ends in 000.
  EXPECT_EQ(stamp.dateFromString("05-03-2026 15-07-09"), Date::fromMilliseconds1970(1772719629000.0));

  const DateFormatter hours("HH:mm", Locale("de_DE"), zone("Europe/Berlin"));
  for (const char* bad : {"", "  ", "25:00", "12:60", "12:3x", "12", "noon", "12:30:00", "-1:30", "١٢:٣٠x"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(hours.dateFromString(bad));
  }
  EXPECT_FALSE(iso.dateFromString("2026-13-05T15:07:09.123+0100"));
  EXPECT_FALSE(iso.dateFromString("2026-03-05 15:07:09"));
}

// The calendar must use the formatter's zone, or the hour read back would differ from the one
// typed. Parsing is looser than formatting here: "8:30" is accepted for HH, and so are spaces
// around the text.
TEST(DateFormatterTest, TimeOfDayReadsIntoHourAndMinute) {
  const Calendar calendar(zone("Europe/Berlin"));
  const DateFormatter hours("HH:mm", Locale("en_US"), zone("Europe/Berlin"));
  struct Case {
    const char* text;
    int hour;
    int minute;
  };
  for (const Case& c : {Case{"08:30", 8, 30}, Case{"8:30", 8, 30}, Case{" 23:59 ", 23, 59}, Case{"00:00", 0, 0}}) {
    SCOPED_TRACE(c.text);
    const auto parsed = hours.dateFromString(c.text);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(calendar.dateComponents({CalendarUnit::hour, CalendarUnit::minute}, *parsed),
              (DateComponents{.hour = c.hour, .minute = c.minute}));
  }
}

TEST(DateFormatterTest, DefaultDateSuppliesTheFieldsThePatternLacks) {
  const Calendar calendar(zone("Europe/Berlin"));
  DateFormatter formatter("H:mm", Locale("de_DE"), zone("Europe/Berlin"));
  // The text gives only hour and minute, so the day comes from this date as seen in Berlin, 5
  // March 2026. Its own time, 15:07, is overridden by the 9:45 that is parsed.
  formatter.setDefaultDate(instant);
  const auto parsed = formatter.dateFromString("9:45");
  ASSERT_TRUE(parsed);
  const auto units = {CalendarUnit::year, CalendarUnit::month, CalendarUnit::day, CalendarUnit::hour,
                      CalendarUnit::minute};
  EXPECT_EQ(calendar.dateComponents(units, *parsed),
            (DateComponents{.year = 2026, .month = 3, .day = 5, .hour = 9, .minute = 45}));
  EXPECT_EQ(formatter.stringFromDate(*parsed), "9:45");

  // Without a default date the missing fields fall back to 1 January 1970.
  formatter.setDefaultDate(std::nullopt);
  EXPECT_EQ(calendar.dateComponents({CalendarUnit::year, CalendarUnit::day}, *formatter.dateFromString("9:45")),
            (DateComponents{.year = 1970, .day = 1}));
}

// Four threads format and parse through one const formatter at the same time. State leaking from
// one call into another would show up as a date that fails its round trip.
TEST(DateFormatterTest, OneFormatterIsSafeToShareBetweenThreads) {
  const DateFormatter shared("yyyy-MM-dd'T'HH:mm:ss.SSSZ", Locale::posix(), zone("Europe/Berlin"));
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  threads.reserve(4);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        // The threads use separate ranges, hours 0 to 199 for the first and 3000 to 3199 for the
        // last, so a mixed-up result cannot match by chance. The ranges lie on both sides of
        // Berlin's change to summer time; the printed offset keeps the round trip exact.
        const Clock::Wall date = instant + std::chrono::hours(t * 1000 + i);
        if (shared.dateFromString(shared.stringFromDate(date)) != date) ++wrong;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong, 0);
}

TEST(DateTest, ReferenceDateAndMillisecondConversions) {
  EXPECT_EQ(Date::seconds1970(Date::fromReferenceSeconds(0)), 978307200.0);
  // The reference date is 2001-01-01 UTC, 978307200 seconds after 1970, so the two scales differ
  // by that constant.
  EXPECT_DOUBLE_EQ(Date::referenceSeconds(instant), 1772719629.123 - 978307200.0);
  EXPECT_EQ(Date::fromReferenceSeconds(Date::referenceSeconds(instant)), instant);
  EXPECT_EQ(Date::milliseconds1970(instant), 1772719629123);
  // 1999.9 milliseconds are cut to 1999, not rounded up to 2000.
  EXPECT_EQ(Date::milliseconds1970(Date::fromSeconds1970(1.9999)), 1999);
  EXPECT_EQ(Date::milliseconds1970(Date::fromSeconds1970(-0.0015)), -1);  // toward zero
  // Values beyond the range of the wall clock stop at its ends, because converting such a double
  // to an integer directly would be undefined. NaN has no nearest end and becomes the reference
  // date.
  EXPECT_EQ(Date::fromReferenceSeconds(1e300), Clock::Wall::max());
  EXPECT_EQ(Date::fromMilliseconds1970(-1e300), Clock::Wall::min());
  EXPECT_EQ(Date::fromReferenceSeconds(std::nan("")), Date::fromReferenceSeconds(0));
}

}  // namespace
}  // namespace platform
