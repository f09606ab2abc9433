// SPDX-License-Identifier: Apache-2.0
#include "platform/media/CaptureAuthorization.h"

#include <algorithm>

#include "platform/foundation/RunLoop.h"

namespace platform::media {
namespace {

// Keeps the access status per media type and the prompts that are showing, each with the
// completions waiting for it. A request with a known status completes right away; otherwise it
// opens a prompt or joins the one showing, until answer or withdrawPrompts takes the prompt away.
// Completions are posted to the main run loop, and only after mutex_ is released. Empty
// completions are skipped.
void complete(std::vector<CaptureAuthorization::Completion> completions, bool granted) {
  for (auto& completion : completions) {
    if (completion) RunLoop::main().post([completion = std::move(completion), granted] { completion(granted); });
  }
}

}  // namespace

CaptureAuthorization& CaptureAuthorization::shared() {
  static CaptureAuthorization instance;
  return instance;
}

AuthorizationStatus CaptureAuthorization::authorizationStatus(CaptureMediaType type) const {
  std::lock_guard lock(mutex_);
  auto found = status_.find(type);
  return found == status_.end() ? AuthorizationStatus::notDetermined : found->second;
}

void CaptureAuthorization::requestAccess(CaptureMediaType type, Completion completion) {
  std::unique_lock lock(mutex_);
  auto found = status_.find(type);
  const auto status = found == status_.end() ? AuthorizationStatus::notDetermined : found->second;
  if (status != AuthorizationStatus::notDetermined) {
    lock.unlock();
    complete({std::move(completion)}, status == AuthorizationStatus::authorized);
    return;
  }
  auto prompt = std::find_if(prompts_.begin(), prompts_.end(), [&](const auto& p) { return p.first == type; });
  if (prompt != prompts_.end()) {
    // Joining a showing prompt leaves promptCount_ as it is: three requests before the answer
    // count as one prompt.
    prompt->second.push_back(std::move(completion));
    return;
  }
  ++promptCount_[type];
  prompts_.push_back({type, {}});
  prompts_.back().second.push_back(std::move(completion));
  // Copied while locked, because answer() takes mutex_ itself and the lock must be released before
  // calling it.
  const std::optional<bool> automatic = automaticAnswer_;
  lock.unlock();
  if (automatic) answer(type, *automatic);
}

void CaptureAuthorization::setAuthorizationStatus(CaptureMediaType type, AuthorizationStatus status) {
  std::lock_guard lock(mutex_);
  // A showing prompt stays; its later answer overwrites the status set here.
  status_[type] = status;
}

std::vector<CaptureMediaType> CaptureAuthorization::pendingPrompts() const {
  std::lock_guard lock(mutex_);
  std::vector<CaptureMediaType> out;
  out.reserve(prompts_.size());
  for (const auto& prompt : prompts_) out.push_back(prompt.first);
  return out;
}

int CaptureAuthorization::promptCount(CaptureMediaType type) const {
  std::lock_guard lock(mutex_);
  auto found = promptCount_.find(type);
  return found == promptCount_.end() ? 0 : found->second;
}

bool CaptureAuthorization::answer(CaptureMediaType type, bool granted) {
  std::vector<Completion> waiting;
  {
    std::lock_guard lock(mutex_);
    auto prompt = std::find_if(prompts_.begin(), prompts_.end(), [&](const auto& p) { return p.first == type; });
    // Also reached when another thread has already taken the prompt, so its completions run once.
    if (prompt == prompts_.end()) return false;
    waiting = std::move(prompt->second);
    prompts_.erase(prompt);
    // Set under the same lock that removes the prompt; otherwise a request in between would find
    // neither and open a second one.
    status_[type] = granted ? AuthorizationStatus::authorized : AuthorizationStatus::denied;
  }
  complete(std::move(waiting), granted);
  return true;
}

void CaptureAuthorization::withdrawPrompts() {
  std::vector<std::pair<CaptureMediaType, std::vector<Completion>>> withdrawn;
  {
    std::lock_guard lock(mutex_);
    // The swap empties prompts_ but leaves status_ alone, so the next request prompts anew.
    withdrawn.swap(prompts_);
  }
  for (auto& [type, waiting] : withdrawn) complete(std::move(waiting), false);
}

void CaptureAuthorization::setAutomaticAnswer(std::optional<bool> granted) {
  std::lock_guard lock(mutex_);
  automaticAnswer_ = granted;
}

void CaptureAuthorization::resetForTesting() {
  std::lock_guard lock(mutex_);
  status_.clear();
  // Waiting completions are dropped without being called, unlike in withdrawPrompts.
  prompts_.clear();
  promptCount_.clear();
  automaticAnswer_.reset();
}

}  // namespace platform::media
