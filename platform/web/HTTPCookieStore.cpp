// SPDX-License-Identifier: Apache-2.0
#include "platform/web/HTTPCookieStore.h"

#include "platform/foundation/RunLoop.h"

namespace platform::web {
namespace {

// Writes cookie changes straight to the storage and queues each callback on the main run loop, so
// a callback does not run inside the call that received it; empty ones are skipped, since calling
// them would throw.
void complete(std::function<void()> completion) {
  if (completion) RunLoop::main().post(std::move(completion));
}

}  // namespace

HTTPCookieStore& HTTPCookieStore::shared() {
  static HTTPCookieStore store(HTTPCookieStorage::shared());
  return store;
}

void HTTPCookieStore::getAllCookies(std::function<void(std::vector<HTTPCookie>)> completion) const {
  if (!completion) return;
  // Captures the storage rather than this object, so the store may be gone when the task runs, but
  // the storage must still exist.
  RunLoop::main().post([&storage = storage_, completion = std::move(completion)] { completion(storage.cookies()); });
}

void HTTPCookieStore::setCookie(const HTTPCookie& cookie, std::function<void()> completion) {
  storage_.setCookie(cookie);
  complete(std::move(completion));
}

void HTTPCookieStore::deleteCookie(const HTTPCookie& cookie, std::function<void()> completion) {
  storage_.deleteCookie(cookie);
  complete(std::move(completion));
}

}  // namespace platform::web
