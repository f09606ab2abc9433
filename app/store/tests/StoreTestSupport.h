// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

#include "app/catalog/AppVersionModel.h"

namespace brenvold::storetest {

/// A catalogue version whose fields a test sets directly.
class TestVersion : public AppVersionModel {
 public:
  using AppVersionModel::bundleShortVersionString_;
  using AppVersionModel::deviceType_;
  using AppVersionModel::expirationDate_;
  using AppVersionModel::linkUrl_;
  using AppVersionModel::name_;
  using AppVersionModel::osVersion_;
  using AppVersionModel::releaseStatus_;
  using AppVersionModel::type_;
  using AppVersionModel::uuid_;
  using AppVersionModel::version_;

  /// A version with the status, type and these action codes in order (titles are the codes' keys).
  static std::shared_ptr<TestVersion> make(std::optional<std::string> status, std::initializer_list<ApplicationActionType> codes,
                                           std::optional<std::string> type = "NATIVE") {
    auto version = std::make_shared<TestVersion>();
    version->releaseStatus_ = std::move(status);
    version->type_ = std::move(type);
    version->uuid_ = "v-" + std::to_string(++counter());
    ActionTypes actions;
    for (auto code : codes) actions.set(code, std::string(actionTypeString(code)));
    version->setActionTypes(std::move(actions));
    return version;
  }

 private:
  static int& counter() {
    static int value = 0;
    return value;
  }
};

}  // namespace brenvold::storetest
