// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace brenvold {

/// The operations the signed-in user may perform on one catalogue app, as a set of bits. Servers
/// with split permissions list them by name with every app ("allowedAppOperations").
class AppstoreOperationModel {
 public:
  AppstoreOperationModel() = default;
  explicit AppstoreOperationModel(std::uint64_t operations) : operations_(operations) {}

  /// The union of the bits of the listed names; unknown names (compared exactly, case-sensitively)
  /// and elements that are not texts add nothing. Anything but an array gives 0.
  static AppstoreOperationModel initWithArray(const nlohmann::json& names);

  /// The bit of one operation name, or none for a name outside the table.
  static std::optional<std::uint64_t> bitOf(std::string_view name);

  /// True when every given bit is set (so 0 bits are always contained).
  bool containsOperation(std::uint64_t bits) const { return (bits & ~operations_) == 0; }
  bool containsOperation(std::string_view name) const;

  std::uint64_t operations() const { return operations_; }
  void setOperations(std::uint64_t operations) { operations_ = operations; }

  bool operator==(const AppstoreOperationModel&) const = default;

 private:
  std::uint64_t operations_ = 0;
};

}  // namespace brenvold
