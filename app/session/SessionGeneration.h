// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <memory>

namespace brenvold {

/// The lifetime of the signed-in session as asynchronous answers see it. A load takes a token
/// when it starts and asks it when its answer arrives: once the session has ended (a logout, the
/// hand-over of a shared device), every token taken before is stale, and an answer carrying one
/// writes nothing — no model, no stored value, no keychain item, no screen.
///
/// The session coordinator owns the one generation of the process and ends it; the session's
/// parts are handed it (or reach its tokens through their session ports). Main thread only.
class SessionGeneration : public std::enable_shared_from_this<SessionGeneration> {
 public:
  class Token {
   public:
    /// A token of no session: nothing ends it.
    Token() = default;
    /// No session has ended since the token was taken.
    bool current() const { return !generation_ || generation_->ended_ == ended_; }

   private:
    friend class SessionGeneration;
    Token(std::shared_ptr<const SessionGeneration> generation, std::uint64_t ended)
        : generation_(std::move(generation)), ended_(ended) {}

    std::shared_ptr<const SessionGeneration> generation_;
    std::uint64_t ended_ = 0;
  };

  /// Held in a shared_ptr (its tokens refer to it).
  static std::shared_ptr<SessionGeneration> make() { return std::shared_ptr<SessionGeneration>(new SessionGeneration); }

  /// A token of the session as it is now.
  Token token() const { return Token(shared_from_this(), ended_); }
  /// Ends the session: every token taken so far is stale.
  void end() { ++ended_; }

 private:
  SessionGeneration() = default;

  std::uint64_t ended_ = 0;
};

}  // namespace brenvold
