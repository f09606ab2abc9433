// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

namespace brenvold {

/// The life of one user's session as the work started for that user sees it. Whatever runs for the
/// user takes a token when it starts and asks it when its answer arrives: once the user has left,
/// every token is stale, and an answer carrying one writes, shows, announces and sends nothing.
///
/// Each user's session object owns one and ends it when the user leaves, whichever way; the next
/// user's session has a lifetime of its own. Main thread only.
class UserLifetime : public std::enable_shared_from_this<UserLifetime> {
 public:
  class Token {
   public:
    /// A token of no user: nothing ends it.
    Token() = default;
    /// The user has not left since the token was taken.
    bool current() const { return !lifetime_ || !lifetime_->ended_; }

   private:
    friend class UserLifetime;
    explicit Token(std::shared_ptr<const UserLifetime> lifetime) : lifetime_(std::move(lifetime)) {}

    std::shared_ptr<const UserLifetime> lifetime_;
  };

  /// Held in a shared_ptr (its tokens refer to it).
  static std::shared_ptr<UserLifetime> make() { return std::shared_ptr<UserLifetime>(new UserLifetime); }

  /// A token of this user's session.
  Token token() const { return Token(shared_from_this()); }
  bool ended() const { return ended_; }
  /// The user has left: every token of this lifetime is stale.
  void end() { ended_ = true; }

 private:
  UserLifetime() = default;

  bool ended_ = false;
};

}  // namespace brenvold
