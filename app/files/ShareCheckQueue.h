// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "app/files/Share.h"

namespace brenvold {

/// The share checks of one user, in the order they were asked for: at most `kChecksAtOnce` of each
/// protocol under way (an SMB check takes a check program, a WebDAV check a request), the others
/// waiting their turn. A waiting check of a share that a newer load dropped never starts.
/// Main thread only. Held in a shared_ptr: a check under way reports its end through a weak one.
class ShareCheckQueue : public std::enable_shared_from_this<ShareCheckQueue> {
 public:
  static constexpr std::size_t kChecksAtOnce = 4;

  /// Starts a check and calls `finished` on the main thread once it has answered, never before it returns.
  using Start = std::function<void(std::function<void()> finished)>;
  /// Ends a check that will never start.
  using Drop = std::function<void()>;

  /// Starts the check of `share` now if fewer than `kChecksAtOnce` of its protocol are under way,
  /// else once its turn comes.
  void add(const Share& share, Start start, Drop drop);
  /// Drops the waiting checks of every share not in `kept` (its `Drop` runs, after the queue has
  /// let them go); checks under way run on.
  void dropWaitingBut(const std::vector<std::shared_ptr<Share>>& kept);
  /// The checks under way and waiting.
  std::size_t unfinishedCount() const;

 private:
  struct Waiting {
    const Share* share;
    Start start;
    Drop drop;
  };
  struct Lane {
    std::deque<Waiting> waiting;
    std::size_t underWay = 0;
  };

  Lane& laneOf(const Share& share);
  void startWaiting(Lane& lane);

  Lane smb_;
  Lane webDAV_;
};

}  // namespace brenvold
