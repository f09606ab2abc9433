// SPDX-License-Identifier: Apache-2.0
#include "platform/foundation/Locale.h"

#include <unicode/locid.h>

#include <cstdlib>
#include <mutex>

namespace platform {
namespace {

// Parses a locale identifier through ICU into a canonical name, language and region, and picks the
// process's current locale from an override or the environment, the override being guarded by this
// mutex.
std::mutex currentMutex;
std::optional<Locale> currentOverride;

std::string environmentIdentifier() {
  for (const char* name : {"LC_ALL", "LANG"}) {
    const char* value = std::getenv(name);
    // An empty LC_ALL counts as unset, so LANG is asked next; LC_ALL=C is a value and hides LANG.
    if (value != nullptr && *value != '\0') return value;
  }
  return {};
}

}  // namespace

Locale::Locale(std::string_view identifier) {
  // Without a suffix the search gives npos, and substr keeps the whole text.
  std::string id(identifier.substr(0, identifier.find_first_of(".@")));
  for (char& c : id) {
    if (c == '-') c = '_';
  }
  if (id == "C" || id == "POSIX") id.clear();
  icu::Locale parsed(id.c_str());
  // A name without a language, such as "_DE", falls back too.
  if (id.empty() || parsed.isBogus() || *parsed.getLanguage() == '\0') parsed = icu::Locale("en_US");
  identifier_ = parsed.getName();
  language_ = parsed.getLanguage();
  region_ = parsed.getCountry();
}

std::optional<std::string> Locale::languageCode() const {
  return language_.empty() ? std::nullopt : std::optional(language_);
}

std::optional<std::string> Locale::regionCode() const {
  return region_.empty() ? std::nullopt : std::optional(region_);
}

Locale Locale::current() {
  std::lock_guard lock(currentMutex);
  // The copy is made before the lock is released.
  if (currentOverride) return *currentOverride;
  return Locale(environmentIdentifier());
}

void Locale::setCurrentForTesting(std::optional<Locale> locale) {
  std::lock_guard lock(currentMutex);
  currentOverride = std::move(locale);
}

}  // namespace platform
