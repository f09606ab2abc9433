// SPDX-License-Identifier: Apache-2.0
#include "app/files/ShareCheckQueue.h"

#include <unordered_set>
#include <utility>

#include "platform/foundation/RunLoop.h"

namespace brenvold {

ShareCheckQueue::Lane& ShareCheckQueue::laneOf(const Share& share) {
  return share.shareProtocol() == Share::ShareProtocol::webDAV ? webDAV_ : smb_;
}

void ShareCheckQueue::add(const Share& share, Start start, Drop drop) {
  platform::RunLoop::assertMainThread();
  Lane& lane = laneOf(share);
  lane.waiting.push_back(Waiting{&share, std::move(start), std::move(drop)});
  startWaiting(lane);
}

void ShareCheckQueue::startWaiting(Lane& lane) {
  while (lane.underWay < kChecksAtOnce && !lane.waiting.empty()) {
    Waiting next = std::move(lane.waiting.front());
    lane.waiting.pop_front();
    ++lane.underWay;
    next.start([weak = weak_from_this(), ended = &lane] {
      auto self = weak.lock();
      if (!self) return;
      --ended->underWay;
      self->startWaiting(*ended);
    });
  }
}

void ShareCheckQueue::dropWaitingBut(const std::vector<std::shared_ptr<Share>>& kept) {
  platform::RunLoop::assertMainThread();
  // The few waiting shares are looked for in the list, not the other way round: a long list costs
  // one look-up per share, nothing stored.
  std::unordered_set<const Share*> waitingShares;
  for (const Lane* lane : {&smb_, &webDAV_}) {
    for (const auto& waiting : lane->waiting) waitingShares.insert(waiting.share);
  }
  if (waitingShares.empty()) return;
  std::unordered_set<const Share*> keep;
  for (const auto& share : kept) {
    if (waitingShares.contains(share.get())) keep.insert(share.get());
  }
  std::vector<Drop> dropped;
  for (Lane* lane : {&smb_, &webDAV_}) {
    std::deque<Waiting> staying;
    for (auto& waiting : lane->waiting) {
      if (keep.contains(waiting.share)) {
        staying.push_back(std::move(waiting));
      } else {
        dropped.push_back(std::move(waiting.drop));
      }
    }
    lane->waiting = std::move(staying);
  }
  // A drop may ask for another check: the lanes are in order by then.
  for (auto& drop : dropped) {
    if (drop) drop();
  }
}

std::size_t ShareCheckQueue::unfinishedCount() const {
  return smb_.underWay + smb_.waiting.size() + webDAV_.underWay + webDAV_.waiting.size();
}

}  // namespace brenvold
