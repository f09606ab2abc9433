// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Notification.h"

namespace platform {

/// Delivers named notifications to the observers registered for them.
///
/// An observer names the notification it wants (an empty name means every notification) and may
/// filter on the sender. `post` calls matching observers synchronously on the posting thread, in
/// order of registration; an observer registered with a queue gets its call posted to that queue.
///
/// An observer lives as long as its `ObserverToken`: destroying or resetting the token, or passing
/// it to `removeObserver`, stops further deliveries, including ones already queued. Adding or
/// removing observers (also the running one) from inside a handler is safe; an observer added
/// during a post is not called by that post. A call already running on another thread is not
/// waited for. Thread-safe.
class NotificationCenter {
 public:
  using Handler = std::function<void(const Notification&)>;
  class ObserverToken;

  NotificationCenter();
  ~NotificationCenter();
  NotificationCenter(const NotificationCenter&) = delete;
  NotificationCenter& operator=(const NotificationCenter&) = delete;

  /// The process-wide centre.
  static NotificationCenter& defaultCenter();

  /// Registers `handler` for notifications called `name` (empty = any) from `object` (nullptr =
  /// any sender). With a `queue`, deliveries are posted to it; the queue must outlive the token.
  [[nodiscard]] ObserverToken addObserver(std::string name, const void* object, Handler handler,
                                          DispatchQueue* queue = nullptr);
  void removeObserver(ObserverToken& token);

  void post(const Notification& notification);
  void post(std::string_view name, const void* object = nullptr, nlohmann::json userInfo = nullptr);

  std::size_t observerCount() const;

 private:
  struct Observer;
  struct State;
  std::shared_ptr<State> state_;
};

/// Owns one registration. Move-only; removes the observer when destroyed or reset. It may outlive
/// its centre.
class NotificationCenter::ObserverToken {
 public:
  ObserverToken() = default;
  ~ObserverToken() { reset(); }
  ObserverToken(ObserverToken&& other) noexcept;
  ObserverToken& operator=(ObserverToken&& other) noexcept;
  ObserverToken(const ObserverToken&) = delete;
  ObserverToken& operator=(const ObserverToken&) = delete;

  void reset();
  /// True until removed (and while the centre exists).
  bool isActive() const;

 private:
  friend class NotificationCenter;
  ObserverToken(std::weak_ptr<State> state, std::uint64_t id) : state_(std::move(state)), id_(id) {}
  std::weak_ptr<State> state_;
  std::uint64_t id_ = 0;
};

}  // namespace platform
