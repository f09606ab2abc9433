// SPDX-License-Identifier: Apache-2.0
#pragma once

// One input through the cookie store: the first line is the URL that answered, every further line
// a Set-Cookie value. Aborts when what the store keeps breaks its own rules.

#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/HTTPCookieStorage.h"

namespace brenvoldkit::fuzzing {

inline void fuzzCookies(std::string_view input) {
  auto newline = input.find('\n');
  auto url = platform::URL::fromString(std::string(input.substr(0, newline)));
  if (!url || newline == std::string_view::npos) return;
  std::vector<std::string> lines;
  for (auto rest = input.substr(newline + 1); !rest.empty();) {
    auto end = rest.find('\n');
    lines.emplace_back(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  auto clock = std::make_shared<platform::ManualClock>();
  platform::HTTPCookieStorage storage(clock);
  storage.setCookiesFromResponse(lines, *url);
  (void)storage.cookieHeader(*url);
  auto kept = storage.cookies();
  if (kept.size() > lines.size()) std::abort();
  for (const auto& cookie : kept) {
    if (cookie.name.empty() || cookie.domain.empty() || cookie.path.empty() || cookie.path.front() != '/') std::abort();
    if (cookie.expiresDate && *cookie.expiresDate <= clock->wallNow()) std::abort();
  }
}

}  // namespace brenvoldkit::fuzzing
