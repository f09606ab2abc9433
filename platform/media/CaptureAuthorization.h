// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace platform::media {

/// What a capture device records.
enum class CaptureMediaType { video, audio };

enum class AuthorizationStatus { notDetermined, restricted, denied, authorized };

/// Camera and microphone access as the system keeps it. The user's answers to the access prompts
/// are played by a test or the demo. Thread-safe.
class CaptureAuthorization {
 public:
  using Completion = std::function<void(bool granted)>;

  static CaptureAuthorization& shared();

  AuthorizationStatus authorizationStatus(CaptureMediaType type) const;
  /// Asks the user when the status is not determined (one prompt per media type, however often
  /// asked meanwhile); otherwise answers whether access is authorized. The completion runs on the
  /// main run loop.
  void requestAccess(CaptureMediaType type, Completion completion);

  // The system's and the user's side
  void setAuthorizationStatus(CaptureMediaType type, AuthorizationStatus status);
  /// The media types whose prompt is showing, oldest first.
  std::vector<CaptureMediaType> pendingPrompts() const;
  /// How many prompts have been shown for `type`.
  int promptCount(CaptureMediaType type) const;
  /// The user answers the prompt for `type`: the status becomes authorized or denied and every
  /// request waiting for it completes. False when no prompt for `type` is showing.
  bool answer(CaptureMediaType type, bool granted);
  /// The prompts on show go away unanswered: the status stays not determined, and the requests
  /// waiting for them complete once, not granted.
  void withdrawPrompts();
  /// Answers every later prompt at once (the demo); no value: prompts wait for `answer`.
  void setAutomaticAnswer(std::optional<bool> granted);
  /// Everything not determined, no prompts, no automatic answer.
  void resetForTesting();

 private:
  mutable std::mutex mutex_;
  std::map<CaptureMediaType, AuthorizationStatus> status_;
  std::vector<std::pair<CaptureMediaType, std::vector<Completion>>> prompts_;
  std::map<CaptureMediaType, int> promptCount_;
  std::optional<bool> automaticAnswer_;
};

}  // namespace platform::media
