// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>

namespace brenvold {

/// Binds a control to one value of the content being edited: read it, write it, and (when set)
/// be told that the owner should rebuild what shows it.
template <class T>
class ValueProvider {
 public:
  ValueProvider(std::function<T()> getter, std::function<void(T)> setter, std::function<void()> onUpdated = {})
      : getter(std::move(getter)), setter(std::move(setter)), onUpdated(std::move(onUpdated)) {}
  virtual ~ValueProvider() = default;

  std::function<T()> getter;
  std::function<void(T)> setter;
  std::function<void()> onUpdated;
};

}  // namespace brenvold
