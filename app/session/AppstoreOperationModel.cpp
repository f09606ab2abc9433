// SPDX-License-Identifier: Apache-2.0
#include "app/session/AppstoreOperationModel.h"

#include <array>

#include <nlohmann/json.hpp>

namespace brenvold {

namespace {

// In bit order: the position of a name is its bit.
constexpr std::array<std::string_view, 41> kOperations = {
    "UPDATE_APP_PERMISSIONS",
    "READ_VERSION_RELEASE",
    "READ_VERSION_REVIEW",
    "READ_VERSION_DEVELOPMENT",
    "READ_VERSION_ARCHIVE",
    "CREATE_VERSION_RELEASE",
    "CREATE_VERSION_REVIEW",
    "CREATE_VERSION_DEVELOPMENT",
    "CREATE_VERSION_ARCHIVE",
    "DELETE_VERSION_RELEASE",
    "DELETE_VERSION_REVIEW",
    "DELETE_VERSION_DEVELOPMENT",
    "DELETE_VERSION_ARCHIVE",
    "UPDATE_VERSION_RELEASE",
    "UPDATE_VERSION_REVIEW",
    "UPDATE_VERSION_DEVELOPMENT",
    "UPDATE_VERSION_ARCHIVE",
    "READ_APP",
    "DELETE_APP",
    "UPDATE_APP",
    "CREATE_APP",
    "CREATE_APP_REQUEST",
    "MOVE_VERSION_RELEASE_RELEASE",
    "MOVE_VERSION_RELEASE_REVIEW",
    "MOVE_VERSION_RELEASE_DEVELOPMENT",
    "MOVE_VERSION_RELEASE_ARCHIVE",
    "MOVE_VERSION_REVIEW_RELEASE",
    "MOVE_VERSION_REVIEW_REVIEW",
    "MOVE_VERSION_REVIEW_DEVELOPMENT",
    "MOVE_VERSION_REVIEW_ARCHIVE",
    "MOVE_VERSION_DEVELOPMENT_RELEASE",
    "MOVE_VERSION_DEVELOPMENT_REVIEW",
    "MOVE_VERSION_DEVELOPMENT_DEVELOPMENT",
    "MOVE_VERSION_DEVELOPMENT_ARCHIVE",
    "MOVE_VERSION_ARCHIVE_RELEASE",
    "MOVE_VERSION_ARCHIVE_REVIEW",
    "MOVE_VERSION_ARCHIVE_DEVELOPMENT",
    "MOVE_VERSION_ARCHIVE_ARCHIVE",
    "ASSIGN_VERSION",
    "APPROVE_VERSION",
    "REJECT_VERSION",
};

}  // namespace

// A name's index in the table is its bit number: "UPDATE_APP_PERMISSIONS" at index 0 gives 1 and
// "READ_VERSION_REVIEW" at index 2 gives 4. Inserting or reordering names would therefore change
// the bits of others.
std::optional<std::uint64_t> AppstoreOperationModel::bitOf(std::string_view name) {
  for (std::size_t i = 0; i < kOperations.size(); ++i) {
    // The one must be 64 bits wide, since the last index is 40 and a 32-bit shift could not reach
    // it.
    if (kOperations[i] == name) return std::uint64_t{1} << i;
  }
  return std::nullopt;
}

AppstoreOperationModel AppstoreOperationModel::initWithArray(const nlohmann::json& names) {
  AppstoreOperationModel model;
  if (!names.is_array()) return model;
  for (const auto& name : names) {
    // Checked first because get_ref throws for an element that is not a string.
    if (!name.is_string()) continue;
    // Or-ing makes repeats harmless: "READ_VERSION_RELEASE" listed twice and "READ_VERSION_REVIEW"
    // once give 2 | 4 = 6.
    if (auto bit = bitOf(name.get_ref<const std::string&>())) model.operations_ |= *bit;
  }
  return model;
}

bool AppstoreOperationModel::containsOperation(std::string_view name) const {
  const auto bit = bitOf(name);
  // An unknown name must end here as false; passed on as 0 bits it would count as contained in
  // every set.
  return bit && containsOperation(*bit);
}

}  // namespace brenvold
