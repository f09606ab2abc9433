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

std::uint64_t SessionReadPass::current() { return gDepth > 0 ? gPass * 2 + 1 : 0; }

std::uint64_t SessionReadPass::currentOrTask() {
  if (!platform::RunLoop::isMainThread()) return 0;
  // Even numbers name the tasks, odd ones the passes.
  if (const auto task = platform::RunLoop::currentTaskNumber()) return task * 2;
  return current();
}

}  // namespace brenvold
