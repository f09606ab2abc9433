// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

namespace brenvoldkit {

/// Texts of the catalogue's category grouping.
class BrenvoldCategory {
 public:
  BrenvoldCategory() = delete;

  /// The name of the group of apps without a category: "Without category" translated by the main
  /// bundle's strings, looked up on the first read and kept for the rest of the process.
  static std::string withoutCategoryName();

  /// Forgets the kept name, so that the next read looks it up again.
  static void resetWithoutCategoryNameForTesting();
};

}  // namespace brenvoldkit
