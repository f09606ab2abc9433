// SPDX-License-Identifier: Apache-2.0
#include "app/session/DataManagerProtocol.h"

#include <mutex>

namespace brenvold {
namespace {

std::mutex& supplierMutex() {
  static std::mutex mutex;
  return mutex;
}

DataManagerSupplier& supplierSlot() {
  static DataManagerSupplier supplier;
  return supplier;
}

}  // namespace

std::shared_ptr<DataManagerProtocol> sharedDataManager() {
  DataManagerSupplier supplier;
  {
    std::lock_guard lock(supplierMutex());
    supplier = supplierSlot();
  }
  return supplier ? supplier() : nullptr;
}

void setSharedDataManagerSupplier(DataManagerSupplier supplier) {
  std::lock_guard lock(supplierMutex());
  supplierSlot() = std::move(supplier);
}

}  // namespace brenvold
