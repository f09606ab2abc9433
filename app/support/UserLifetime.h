// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>

namespace brenvold {

/// The life of one user's session as the work started for that user sees it: the one guard of
/// that work. Whatever runs for the user takes a token when it starts and asks it before it writes,
/// shows, announces, opens or sends anything; once the user has left, every token is stale. Work
/// that runs on (a connection, a timer) is also registered (`Token::stopOnEnd`): the user's end
/// stops it, so that it ends at once instead of when its answer arrives.
///
/// Work that the user's end cancels ends in one of two ways:
/// - Work whose caller waits for its answer still completes, exactly once, with its failure: the
///   cancelled error, or the failure value of its interface (none, false, an empty result), so
///   that nothing waits for an answer that never comes. So do the kit's requests, an app's
///   deployment, a share check, a camera prompt, and a login under way (its delegate hears that it
///   failed). The completion itself writes, shows and sends nothing: its own guard, the token it
///   took, is stale by then.
/// - Three kinds end silently, as nothing that outlives the user waits for them. The older
///   client's connections (`URLConnection`) are delegate-based: a cancelled connection's delegate
///   hears nothing more, and neither do the delegates and completions of the request handlers over
///   it: they are the user's own session parts. A picture load tells nothing to its targets: they
///   are the user's screens, which are gone (`ImageLoader::userLeft`). A timer of the user
///   (`postToMainAfter` with the user's token, the classroom's refresh) never fires: nobody waits
///   for it.
///
/// Each user's session object owns one and ends it when the user leaves, whichever way; the next
/// user's session has a lifetime of its own. A token may be asked on any thread (work for the user
/// that runs on a background queue asks it before it sends); the rest is main thread only.
class UserLifetime : public std::enable_shared_from_this<UserLifetime> {
 public:
  /// Keeps a stop registered while the work runs; dropping it (the work ended by itself) takes the
  /// stop back.
  class Registration {
   public:
    Registration() = default;
    Registration(Registration&& other) noexcept { *this = std::move(other); }
    Registration& operator=(Registration&& other) noexcept {
      if (this != &other) {
        reset();
        lifetime_ = std::move(other.lifetime_);
        id_ = std::exchange(other.id_, 0);
      }
      return *this;
    }
    ~Registration() { reset(); }
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;

    void reset() {
      if (auto lifetime = lifetime_.lock()) lifetime->stops_.erase(id_);
      lifetime_.reset();
      id_ = 0;
    }

   private:
    friend class UserLifetime;
    Registration(std::weak_ptr<UserLifetime> lifetime, std::uint64_t id) : lifetime_(std::move(lifetime)), id_(id) {}

    std::weak_ptr<UserLifetime> lifetime_;
    std::uint64_t id_ = 0;
  };

  class Token {
   public:
    /// A token of no user: nothing ends it.
    Token() = default;
    /// The user has not left since the token was taken.
    bool current() const { return !lifetime_ || !lifetime_->ended_; }
    /// `stop` runs once when the user leaves, unless the registration was dropped before. For a
    /// user who has left it runs at once; a token of no user registers nothing.
    [[nodiscard]] Registration stopOnEnd(std::function<void()> stop) const {
      return lifetime_ ? lifetime_->add(std::move(stop)) : Registration();
    }

   private:
    friend class UserLifetime;
    explicit Token(std::shared_ptr<UserLifetime> lifetime) : lifetime_(std::move(lifetime)) {}

    std::shared_ptr<UserLifetime> lifetime_;
  };

  /// Held in a shared_ptr (its tokens refer to it).
  static std::shared_ptr<UserLifetime> make() { return std::shared_ptr<UserLifetime>(new UserLifetime); }

  /// A token of this user's session.
  Token token() { return Token(shared_from_this()); }
  bool ended() const { return ended_; }
  /// The user has left: every token of this lifetime is stale, and the work registered then is
  /// stopped, in the order it was registered. A stop may drop another's registration (that one
  /// does not run) or register a stop (that one runs at once, as for any ended lifetime).
  void end() {
    if (ended_) return;
    ended_ = true;
    // A stop may let go of the last owner of this lifetime.
    const auto self = shared_from_this();
    while (!stops_.empty()) {
      auto next = stops_.extract(stops_.begin());
      next.mapped()();
    }
  }

 private:
  UserLifetime() = default;

  Registration add(std::function<void()> stop) {
    if (ended_) {
      stop();
      return {};
    }
    stops_.emplace(++lastId_, std::move(stop));
    return Registration(weak_from_this(), lastId_);
  }

  std::atomic<bool> ended_ = false;
  std::uint64_t lastId_ = 0;
  std::map<std::uint64_t, std::function<void()>> stops_;
};

}  // namespace brenvold
