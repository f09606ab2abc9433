// SPDX-License-Identifier: Apache-2.0
#include "kit/catalog/BrenvoldCategory.h"

#include <mutex>
#include <optional>

#include "platform/foundation/Bundle.h"

namespace brenvoldkit {
namespace {

// Keeps one translated text for the whole process, with a mutex that both the reader and the reset
// take before touching it.
struct KeptName {
  std::mutex mutex;
  std::optional<std::string> text;
};

// The local static is created on first call, which the language makes thread-safe.
KeptName& keptName() {
  static KeptName kept;
  return kept;
}

}  // namespace

std::string BrenvoldCategory::withoutCategoryName() {
  auto& kept = keptName();
  std::lock_guard lock(kept.mutex);
  // Looked up under the lock, so simultaneous first readers cause one lookup.
  if (!kept.text) kept.text = platform::Bundle::main().localizedString("Without category");
  // The copy is made before the lock is released.
  return *kept.text;
}

void BrenvoldCategory::resetWithoutCategoryNameForTesting() {
  auto& kept = keptName();
  std::lock_guard lock(kept.mutex);
  kept.text.reset();
}

}  // namespace brenvoldkit
