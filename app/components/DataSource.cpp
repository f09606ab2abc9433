// SPDX-License-Identifier: Apache-2.0
#include "app/components/DataSource.h"

#include <algorithm>

namespace brenvold {

// Relays a data source's notifications to weakly held observers. Each notification method wraps
// its observer call in a lambda and hands it to `fanOut`, which runs it synchronously for the
// observers still alive. Being an observer itself, an observatory can be added to another and
// passes on the original source.
void DataSourceObservatory::addObserver(const std::shared_ptr<DataSourceObserver>& observer) {
  items_.push_back({observer});
  // Keeps expired entries from piling up, as `fanOut` skips them without removing them.
  std::erase_if(items_, [](const Item& item) { return item.observer.expired(); });
}

// Walks a copy, so observers added or released while it runs do not disturb the walk.
template <class Notify>
void DataSourceObservatory::fanOut(const Notify& notify) {
  const auto snapshot = items_;
  for (const auto& item : snapshot) {
    // The locked pointer keeps the observer alive until its call returns.
    if (auto observer = item.observer.lock()) notify(*observer);
  }
}

void DataSourceObservatory::dataSourceDidChange(AnyDataSource& source) {
  fanOut([&](DataSourceObserver& observer) { observer.dataSourceDidChange(source); });
}

void DataSourceObservatory::dataSourceDidChangeItemAt(AnyDataSource& source, int item) {
  fanOut([&](DataSourceObserver& observer) { observer.dataSourceDidChangeItemAt(source, item); });
}

void DataSourceObservatory::dataSourceDidChangeLoadingState(AsyncDataSource& source) {
  fanOut([&](DataSourceObserver& observer) { observer.dataSourceDidChangeLoadingState(source); });
}

void DataSourceObservatory::dataSourceDidFailWith(AsyncDataSource& source, const platform::ErrorPtr& error) {
  fanOut([&](DataSourceObserver& observer) { observer.dataSourceDidFailWith(source, error); });
}

}  // namespace brenvold
