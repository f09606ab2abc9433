// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <vector>

#include "platform/foundation/HTTPCookie.h"
#include "platform/foundation/HTTPCookieStorage.h"

namespace platform::web {

/// The web views' cookies: a view of the process-wide cookie storage, so that what a page sets is
/// what the URL session sends, and the other way round. Changes take effect at once; completions
/// run on the main run loop.
class HTTPCookieStore {
 public:
  explicit HTTPCookieStore(HTTPCookieStorage& storage) : storage_(storage) {}

  /// The store over `HTTPCookieStorage::shared()`.
  static HTTPCookieStore& shared();

  /// Every cookie, read when the completion runs.
  void getAllCookies(std::function<void(std::vector<HTTPCookie>)> completion) const;
  void setCookie(const HTTPCookie& cookie, std::function<void()> completion = {});
  void deleteCookie(const HTTPCookie& cookie, std::function<void()> completion = {});

  HTTPCookieStorage& storage() const { return storage_; }

 private:
  HTTPCookieStorage& storage_;
};

}  // namespace platform::web
