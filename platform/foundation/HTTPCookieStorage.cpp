// SPDX-License-Identifier: Apache-2.0
#include "platform/foundation/HTTPCookieStorage.h"

namespace platform {

HTTPCookieStorage::HTTPCookieStorage(std::shared_ptr<Clock> clock) : clock_(std::move(clock)) {}

HTTPCookieStorage& HTTPCookieStorage::shared() {
  static HTTPCookieStorage storage;
  return storage;
}

std::vector<HTTPCookie> HTTPCookieStorage::cookies() const { return {}; }
std::vector<HTTPCookie> HTTPCookieStorage::cookies(const URL&) const { return {}; }
void HTTPCookieStorage::setCookie(const HTTPCookie&) {}
void HTTPCookieStorage::deleteCookie(std::string_view, std::string_view) {}
void HTTPCookieStorage::deleteAllCookies() {}
void HTTPCookieStorage::setCookiesFromResponse(const std::vector<std::string>&, const URL&) {}
std::optional<std::string> HTTPCookieStorage::cookieHeader(const URL&) const { return std::nullopt; }

}  // namespace platform
