// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <string_view>
#include <utility>

#include "platform/foundation/JsonCoding.h"

namespace brenvoldkit {

/// The built-in apps a lesson may allow. The raw value is the name in capitals with "_" between
/// words ("APP_STORE"); anything unrecognised decodes as `unknown` ("unknown").
enum class IosSystemApp {
  // Numbered 0, so a value-initialised IosSystemApp{} is `files`, not `unknown`. The numbers
  // follow this list, which is not alphabetical; the comparison operators below ignore them.
  files,
  safari,
  settings,
  calculator,
  clock,
  calendar,
  mail,
  camera,
  appStore,
  maps,
  notes,
  photos,
  shortcuts,
  phone,
  messages,
  measure,
  podcasts,
  reminders,
  keynote,
  numbers,
  pages,
  videos,
  music,
  compass,
  // Each capital in an enumerator starts a new word in the raw value, even a single letter:
  // "ITUNES_U".
  itunesU,
  appleStore,
  appleSupport,
  watch,
  classroom,
  clips,
  contacts,
  faceTime,
  feedbackAssistant,
  findFriends,
  findIphone,
  gameCenter,
  garageBand,
  health,
  appleHeartStudy,
  home,
  books,
  icloudDrive,
  // One word here, so the raw value is "IMOVIE" without an underscore.
  imovie,
  itunesConnect,
  appleTvRemote,
  itunesStore,
  logicRemote,
  musicMemos,
  news,
  // Sorts after `photos`, although a dictionary would put it first: behind the common "PHOTO", "S"
  // (0x53) is less than "_" (0x5F).
  photoBooth,
  playgrounds,
  itunesRemote,
  siri,
  stocks,
  tips,
  trailers,
  tv,
  voiceMemos,
  wallet,
  weather,
  wwdc,
  // Almost last by number but first in sorted order, because "AC" precedes the "AP" of the other
  // raw values in A.
  activity,
  unknown
};

}  // namespace brenvoldkit

// Stands between the enumeration and the operators because they call rawValue, and a
// specialisation has to be declared before the first use that would instantiate the template.
template <>
struct platform::RawEnumTable<brenvoldkit::IosSystemApp> {
  using E = brenvoldkit::IosSystemApp;
  // The array's type and length are deduced from the list, so every element must be the same pair
  // type; a bare literal in place of std::string_view{...} would break the deduction. The length
  // is not compared with the enumeration here, so a new enumerator needs its own pair added by
  // hand. Keep the texts distinct: two apps with one text could not be told apart when read, and
  // neither would sort before the other.
  static constexpr std::array cases{
      std::pair{E::files, std::string_view{"FILES"}},
      std::pair{E::safari, std::string_view{"SAFARI"}},
      std::pair{E::settings, std::string_view{"SETTINGS"}},
      std::pair{E::calculator, std::string_view{"CALCULATOR"}},
      std::pair{E::clock, std::string_view{"CLOCK"}},
      std::pair{E::calendar, std::string_view{"CALENDAR"}},
      std::pair{E::mail, std::string_view{"MAIL"}},
      std::pair{E::camera, std::string_view{"CAMERA"}},
      std::pair{E::appStore, std::string_view{"APP_STORE"}},
      std::pair{E::maps, std::string_view{"MAPS"}},
      std::pair{E::notes, std::string_view{"NOTES"}},
      std::pair{E::photos, std::string_view{"PHOTOS"}},
      std::pair{E::shortcuts, std::string_view{"SHORTCUTS"}},
      std::pair{E::phone, std::string_view{"PHONE"}},
      std::pair{E::messages, std::string_view{"MESSAGES"}},
      std::pair{E::measure, std::string_view{"MEASURE"}},
      std::pair{E::podcasts, std::string_view{"PODCASTS"}},
      std::pair{E::reminders, std::string_view{"REMINDERS"}},
      std::pair{E::keynote, std::string_view{"KEYNOTE"}},
      std::pair{E::numbers, std::string_view{"NUMBERS"}},
      std::pair{E::pages, std::string_view{"PAGES"}},
      std::pair{E::videos, std::string_view{"VIDEOS"}},
      std::pair{E::music, std::string_view{"MUSIC"}},
      std::pair{E::compass, std::string_view{"COMPASS"}},
      std::pair{E::itunesU, std::string_view{"ITUNES_U"}},
      std::pair{E::appleStore, std::string_view{"APPLE_STORE"}},
      std::pair{E::appleSupport, std::string_view{"APPLE_SUPPORT"}},
      std::pair{E::watch, std::string_view{"WATCH"}},
      std::pair{E::classroom, std::string_view{"CLASSROOM"}},
      std::pair{E::clips, std::string_view{"CLIPS"}},
      std::pair{E::contacts, std::string_view{"CONTACTS"}},
      std::pair{E::faceTime, std::string_view{"FACE_TIME"}},
      std::pair{E::feedbackAssistant, std::string_view{"FEEDBACK_ASSISTANT"}},
      std::pair{E::findFriends, std::string_view{"FIND_FRIENDS"}},
      std::pair{E::findIphone, std::string_view{"FIND_IPHONE"}},
      std::pair{E::gameCenter, std::string_view{"GAME_CENTER"}},
      std::pair{E::garageBand, std::string_view{"GARAGE_BAND"}},
      std::pair{E::health, std::string_view{"HEALTH"}},
      std::pair{E::appleHeartStudy, std::string_view{"APPLE_HEART_STUDY"}},
      std::pair{E::home, std::string_view{"HOME"}},
      std::pair{E::books, std::string_view{"BOOKS"}},
      std::pair{E::icloudDrive, std::string_view{"ICLOUD_DRIVE"}},
      std::pair{E::imovie, std::string_view{"IMOVIE"}},
      std::pair{E::itunesConnect, std::string_view{"ITUNES_CONNECT"}},
      std::pair{E::appleTvRemote, std::string_view{"APPLE_TV_REMOTE"}},
      std::pair{E::itunesStore, std::string_view{"ITUNES_STORE"}},
      std::pair{E::logicRemote, std::string_view{"LOGIC_REMOTE"}},
      std::pair{E::musicMemos, std::string_view{"MUSIC_MEMOS"}},
      std::pair{E::news, std::string_view{"NEWS"}},
      std::pair{E::photoBooth, std::string_view{"PHOTO_BOOTH"}},
      std::pair{E::playgrounds, std::string_view{"PLAYGROUNDS"}},
      std::pair{E::itunesRemote, std::string_view{"ITUNES_REMOTE"}},
      std::pair{E::siri, std::string_view{"SIRI"}},
      std::pair{E::stocks, std::string_view{"STOCKS"}},
      std::pair{E::tips, std::string_view{"TIPS"}},
      std::pair{E::trailers, std::string_view{"TRAILERS"}},
      std::pair{E::tv, std::string_view{"TV"}},
      std::pair{E::voiceMemos, std::string_view{"VOICE_MEMOS"}},
      std::pair{E::wallet, std::string_view{"WALLET"}},
      std::pair{E::weather, std::string_view{"WEATHER"}},
      std::pair{E::wwdc, std::string_view{"WWDC"}},
      std::pair{E::activity, std::string_view{"ACTIVITY"}},
      std::pair{E::unknown, std::string_view{"unknown"}},
  };
  // Lets a list with an app this table does not know still decode. The original text is not kept:
  // "CHESS" would become `unknown` and be written back as "unknown".
  static constexpr E fallback = E::unknown;
};

namespace brenvoldkit {

/// Ordered by raw value, code point by code point: "APPLE_STORE" before "APP_STORE", and
/// `unknown` after every app. (Declared one by one: these replace the built-in comparisons of
/// the enumeration's numbers.)
constexpr bool operator<(IosSystemApp lhs, IosSystemApp rhs) {
  // Compares the texts character by character: "APPLE_STORE" and "APP_STORE" share "APP", then "L"
  // (0x4C) is less than "_" (0x5F). `unknown` comes last because its lower-case "u" (0x75) is
  // above every capital. As the texts are distinct, two values tie only when they are equal, which
  // agrees with the built-in ==.
  return platform::rawValue(lhs) < platform::rawValue(rhs);
}
// This and the next two derive from operator<, so a change to the order is made there alone.
constexpr bool operator>(IosSystemApp lhs, IosSystemApp rhs) { return rhs < lhs; }
// Negating the swapped comparison is valid because the order is total: for two equal apps neither
// is less, so both <= and >= hold.
constexpr bool operator<=(IosSystemApp lhs, IosSystemApp rhs) { return !(rhs < lhs); }
constexpr bool operator>=(IosSystemApp lhs, IosSystemApp rhs) { return !(lhs < rhs); }

}  // namespace brenvoldkit
