// SPDX-License-Identifier: Apache-2.0
#include "platform/foundation/NotificationCenter.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace platform {

struct NotificationCenter::Observer {
  std::uint64_t id;
  std::string name;
  const void* object;
  Handler handler;
  DispatchQueue* queue;
  std::atomic<bool> active{true};

  bool matches(const Notification& n) const {
    return (name.empty() || name == n.name) && (object == nullptr || object == n.object);
  }
};

struct NotificationCenter::State {
  mutable std::mutex mutex;
  std::vector<std::shared_ptr<Observer>> observers;
  std::uint64_t nextId = 1;

  bool remove(std::uint64_t id) {
    std::lock_guard lock(mutex);
    auto it = std::find_if(observers.begin(), observers.end(), [id](const auto& o) { return o->id == id; });
    if (it == observers.end()) return false;
    (*it)->active = false;
    observers.erase(it);
    return true;
  }

  bool contains(std::uint64_t id) const {
    std::lock_guard lock(mutex);
    return std::any_of(observers.begin(), observers.end(), [id](const auto& o) { return o->id == id; });
  }
};

NotificationCenter::NotificationCenter() : state_(std::make_shared<State>()) {}

NotificationCenter::~NotificationCenter() {
  // Queued deliveries hold their observer; mark them all dead so none runs after we are gone.
  std::lock_guard lock(state_->mutex);
  for (auto& observer : state_->observers) observer->active = false;
}

NotificationCenter& NotificationCenter::defaultCenter() {
  static NotificationCenter center;
  return center;
}

NotificationCenter::ObserverToken NotificationCenter::addObserver(std::string name, const void* object, Handler handler,
                                                                  DispatchQueue* queue) {
  std::lock_guard lock(state_->mutex);
  auto observer = std::make_shared<Observer>();
  observer->id = state_->nextId++;
  observer->name = std::move(name);
  observer->object = object;
  observer->handler = std::move(handler);
  observer->queue = queue;
  state_->observers.push_back(observer);
  return ObserverToken(state_, observer->id);
}

void NotificationCenter::removeObserver(ObserverToken& token) { token.reset(); }

void NotificationCenter::post(const Notification& notification) {
  std::vector<std::shared_ptr<Observer>> matching;
  {
    std::lock_guard lock(state_->mutex);
    for (const auto& observer : state_->observers) {
      if (observer->matches(notification)) matching.push_back(observer);
    }
  }
  for (const auto& observer : matching) {
    if (!observer->active) continue;  // removed by an earlier handler of this post
    if (observer->queue) {
      observer->queue->async([observer, notification] {
        if (observer->active) observer->handler(notification);
      });
    } else {
      observer->handler(notification);
    }
  }
}

void NotificationCenter::post(std::string_view name, const void* object, nlohmann::json userInfo) {
  post(Notification{std::string(name), object, std::move(userInfo)});
}

std::size_t NotificationCenter::observerCount() const {
  std::lock_guard lock(state_->mutex);
  return state_->observers.size();
}

NotificationCenter::ObserverToken::ObserverToken(ObserverToken&& other) noexcept
    : state_(std::move(other.state_)), id_(std::exchange(other.id_, 0)) {}

NotificationCenter::ObserverToken& NotificationCenter::ObserverToken::operator=(ObserverToken&& other) noexcept {
  if (this != &other) {
    reset();
    state_ = std::move(other.state_);
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

void NotificationCenter::ObserverToken::reset() {
  if (id_ == 0) return;
  if (auto state = state_.lock()) state->remove(id_);
  state_.reset();
  id_ = 0;
}

bool NotificationCenter::ObserverToken::isActive() const {
  if (id_ == 0) return false;
  auto state = state_.lock();
  return state && state->contains(id_);
}

}  // namespace platform
