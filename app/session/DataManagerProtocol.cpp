// SPDX-License-Identifier: Apache-2.0
#include "app/session/DataManagerProtocol.h"

#include "app/support/AppEnvironment.h"

namespace brenvold {

std::shared_ptr<DataManagerProtocol> sharedDataManager() {
  const auto supplier = AppEnvironment::current()->coordinator.get();
  return supplier ? supplier() : nullptr;
}

void setSharedDataManagerSupplier(DataManagerSupplier supplier) {
  AppEnvironment::current()->coordinator.set(std::move(supplier));
}

}  // namespace brenvold
