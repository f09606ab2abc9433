// SPDX-License-Identifier: Apache-2.0
#include "platform/foundation/HTTPCookieStorage.h"

#include <algorithm>

namespace platform {

// Keeps the cookies in one vector, oldest first, behind a single mutex. Setting a cookie goes
// through `setLocked`, which replaces, removes or appends and then enforces the limits; reads drop
// expired entries first and hand out copies. The `Locked` helpers expect the caller to hold the
// mutex, which is not recursive, so they must not call the public methods.
HTTPCookieStorage::HTTPCookieStorage(std::shared_ptr<Clock> clock) : clock_(std::move(clock)) {}

HTTPCookieStorage& HTTPCookieStorage::shared() {
  static HTTPCookieStorage storage;
  return storage;
}

// Const because reads purge too, which is why `cookies_` is mutable. A cookie expiring exactly at
// `now` goes; session cookies stay.
void HTTPCookieStorage::dropExpiredLocked(Clock::Wall now) const {
  std::erase_if(cookies_, [now](const HTTPCookie& c) { return c.expiresDate && *c.expiresDate <= now; });
}

void HTTPCookieStorage::setLocked(const HTTPCookie& cookie, Clock::Wall now) {
  if (cookie.holdsControlCharacters()) return;
  // `cookies_` is kept in order of creation: a replacement takes the old one's place.
  auto old = std::find_if(cookies_.begin(), cookies_.end(), [&](const HTTPCookie& c) {
    return c.name == cookie.name && c.domain == cookie.domain && c.path == cookie.path;
  });
  const bool expired = cookie.expiresDate && *cookie.expiresDate <= now;
  if (old != cookies_.end()) {
    if (expired)
      cookies_.erase(old);
    else
      *old = cookie;
    return;
  }
  // An expired cookie only serves to delete a stored one, and here none matched.
  if (expired) return;
  cookies_.push_back(cookie);
  // Purged before counting, so that dead cookies do not push out live ones.
  dropExpiredLocked(now);
  auto sameDomain = [&](const HTTPCookie& c) { return c.domain == cookie.domain; };
  // One push adds one cookie, so one erase is enough: the 51st of a domain removes that domain's
  // first, its oldest.
  if (static_cast<std::size_t>(std::count_if(cookies_.begin(), cookies_.end(), sameDomain)) > kMaxCookiesPerDomain) {
    cookies_.erase(std::find_if(cookies_.begin(), cookies_.end(), sameDomain));
  }
  if (cookies_.size() > kMaxCookies) cookies_.erase(cookies_.begin());
}

std::vector<HTTPCookie> HTTPCookieStorage::cookies() const {
  std::lock_guard lock(mutex_);
  dropExpiredLocked(clock_->wallNow());
  return cookies_;
}

std::vector<HTTPCookie> HTTPCookieStorage::cookies(const URL& url) const {
  std::lock_guard lock(mutex_);
  dropExpiredLocked(clock_->wallNow());
  std::vector<HTTPCookie> result;
  std::copy_if(cookies_.begin(), cookies_.end(), std::back_inserter(result),
               [&](const HTTPCookie& c) { return c.matches(url); });
  // Must be stable: paths of equal length keep their order of creation.
  std::stable_sort(result.begin(), result.end(),
                   [](const HTTPCookie& a, const HTTPCookie& b) { return a.path.size() > b.path.size(); });
  return result;
}

void HTTPCookieStorage::setCookie(const HTTPCookie& cookie) {
  std::lock_guard lock(mutex_);
  setLocked(cookie, clock_->wallNow());
}

void HTTPCookieStorage::deleteCookie(std::string_view name, std::string_view domain) {
  // Stored domains have no leading dot, so ".example.com" has to match "example.com".
  if (!domain.empty() && domain.front() == '.') domain.remove_prefix(1);
  std::lock_guard lock(mutex_);
  std::erase_if(cookies_, [&](const HTTPCookie& c) { return c.name == name && c.domain == domain; });
}

void HTTPCookieStorage::deleteAllCookies() {
  std::lock_guard lock(mutex_);
  cookies_.clear();
}

void HTTPCookieStorage::setCookiesFromResponse(const std::vector<std::string>& setCookieLines, const URL& url) {
  std::lock_guard lock(mutex_);
  // One time serves the whole batch; lines apply in order, so a later one with the same identity
  // wins.
  auto now = clock_->wallNow();
  for (const auto& line : setCookieLines) {
    if (auto cookie = HTTPCookie::fromSetCookie(line, url, now)) setLocked(*cookie, now);
  }
}

std::optional<std::string> HTTPCookieStorage::cookieHeader(const URL& url) const {
  // `cookies(url)` takes the mutex itself; locking here as well would deadlock.
  auto matching = cookies(url);
  if (matching.empty()) return std::nullopt;
  std::string header;
  for (const auto& c : matching) {
    if (!header.empty()) header += "; ";
    header += c.name + "=" + c.value;
  }
  return header;
}

}  // namespace platform
