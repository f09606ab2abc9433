// SPDX-License-Identifier: Apache-2.0
#include "app/session/DataManagerProtocol.h"

#include "app/support/Installed.h"

namespace brenvold {

// Keeps a process-wide supplier in a slot that is never destroyed; each lookup calls the supplier
// anew and gives nullptr while none is set, so callers check the result.
Installed<DataManagerSupplier>& sharedDataManagerSlot() {
  static auto* slot = new Installed<DataManagerSupplier>();
  return *slot;
}

std::shared_ptr<DataManagerProtocol> sharedDataManager() {
  const auto supplier = sharedDataManagerSlot().get();
  return supplier ? supplier() : nullptr;
}

void setSharedDataManagerSupplier(DataManagerSupplier supplier) { sharedDataManagerSlot().set(std::move(supplier)); }

}  // namespace brenvold
