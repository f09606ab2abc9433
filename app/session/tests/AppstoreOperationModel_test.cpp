// SPDX-License-Identifier: Apache-2.0
#include "app/session/AppstoreOperationModel.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace brenvold {
namespace {

using Json = nlohmann::json;

// Pins the mapping from operation names to bits in a 64-bit mask, then the two uses built on it:
// joining a JSON list of names into one mask, and asking whether a mask holds given operations.
// The bit positions are spelled out as numbers, so renumbering an operation fails here.
TEST(AppstoreOperationModel, NamesMapToTheirBits) {
  const struct {
    const char* name;
    int bit;
  } rows[] = {{"UPDATE_APP_PERMISSIONS", 0},
              {"READ_VERSION_RELEASE", 1},
              {"READ_VERSION_REVIEW", 2},
              {"READ_VERSION_DEVELOPMENT", 3},
              {"READ_APP", 17},
              {"CREATE_APP_REQUEST", 21},
              {"MOVE_VERSION_RELEASE_REVIEW", 23},
              {"MOVE_VERSION_DEVELOPMENT_REVIEW", 31},
              {"MOVE_VERSION_DEVELOPMENT_ARCHIVE", 33},
              {"ASSIGN_VERSION", 38},
              {"APPROVE_VERSION", 39},
              {"REJECT_VERSION", 40}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The one is widened before shifting because positions reach 40, beyond a 32-bit integer.
    EXPECT_EQ(AppstoreOperationModel::bitOf(row.name), std::uint64_t{1} << row.bit);
  }
}

TEST(AppstoreOperationModel, ListsBecomeUnionsAndUnknownNamesAddNothing) {
  // Braces build a JSON array even around one name, while Json("READ_APP") is a bare string and
  // yields no bits.
  const struct {
    Json names;
    std::uint64_t bits;
  } rows[] = {
      {Json{"READ_APP", "APPROVE_VERSION"}, (1ull << 17) | (1ull << 39)},
      {Json{"read_app"}, 0},                                      // letter case matters
      {Json{"READ_APP", "READ_APP"}, 1ull << 17},                 // twice is once
      {Json{"READ_APP", 17, nullptr, "NO_SUCH_OP"}, 1ull << 17},  // non-texts and unknown names
      {Json::array(), 0},
      {Json(), 0},
      {Json("READ_APP"), 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.names.dump());
    EXPECT_EQ(AppstoreOperationModel::initWithArray(row.names).operations(), row.bits);
  }
}

TEST(AppstoreOperationModel, ContainsNeedsEveryAskedBit) {
  const auto model = AppstoreOperationModel::initWithArray(Json{"READ_APP", "APPROVE_VERSION"});
  EXPECT_TRUE(model.containsOperation(0));
  EXPECT_TRUE(model.containsOperation("APPROVE_VERSION"));
  EXPECT_TRUE(model.containsOperation((1ull << 17) | (1ull << 39)));
  // Bit 17 is held but 40 is not, so a partial match is refused.
  EXPECT_FALSE(model.containsOperation((1ull << 17) | (1ull << 40)));
  EXPECT_FALSE(model.containsOperation("REJECT_VERSION"));
  // An unknown name is refused, unlike the zero mask above, which asks for nothing and therefore
  // passes.
  EXPECT_FALSE(model.containsOperation("NOT_AN_OPERATION"));
  EXPECT_FALSE(AppstoreOperationModel().containsOperation(1ull << 1));
}

}  // namespace
}  // namespace brenvold
