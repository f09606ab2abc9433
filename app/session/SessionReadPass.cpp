// SPDX-License-Identifier: Apache-2.0
#include "app/session/SessionReadPass.h"

#include "platform/foundation/RunLoop.h"

namespace brenvold {

namespace {
// Main thread only, as the stores that read through a pass.
int gDepth = 0;
std::uint64_t gPass = 0;
}  // namespace

SessionReadPass::SessionReadPass() {
  platform::RunLoop::assertMainThread();
  if (gDepth++ == 0) ++gPass;
}

SessionReadPass::~SessionReadPass() { --gDepth; }

std::uint64_t SessionReadPass::current() { return gDepth > 0 ? gPass : 0; }

}  // namespace brenvold
