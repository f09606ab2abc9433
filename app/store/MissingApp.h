// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>

namespace brenvold {

/// An app that a student's device lacks, as the missing apps list shows it.
class MissingApp {
 public:
  MissingApp(std::string name, std::optional<std::string> iconUrl)
      : name(std::move(name)), iconUrl(std::move(iconUrl)) {}

  std::string name;
  std::optional<std::string> iconUrl;
};

}  // namespace brenvold
