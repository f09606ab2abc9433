// SPDX-License-Identifier: Apache-2.0
#include "app/session/PermissionModel.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace brenvold {
namespace {

struct Expected {
  std::string uuid;
  std::optional<std::string> mode;
  std::int32_t changeType;
};

void expectList(const PermissionList& list, const std::vector<Expected>& expected) {
  ASSERT_EQ(list.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(list[i]);
    EXPECT_EQ(list[i]->uuid(), expected[i].uuid);
    EXPECT_EQ(list[i]->mode(), expected[i].mode);
    EXPECT_EQ(list[i]->changeType(), expected[i].changeType);
    EXPECT_FALSE(list[i]->name());
  }
}

TEST(PermissionModel, EntriesSplitIntoUuidAndModeOnlyWithOneColon) {
  const struct {
    const char* entry;
    std::optional<std::string> uuid, mode;
  } rows[] = {{"g1:read", "g1", "read"},
              {"g1", std::nullopt, std::nullopt},
              {"g1:a:b", std::nullopt, std::nullopt},
              {":", "", ""}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.entry);
    const auto p = PermissionModel::initWithPermission(row.entry);
    EXPECT_EQ(p->uuid(), row.uuid);
    EXPECT_EQ(p->mode(), row.mode);
    EXPECT_EQ(p->permission(), row.entry);
    EXPECT_EQ(p->changeType(), PermissionModel::kUnchanged);
  }
}

TEST(PermissionModel, MergeTable) {
  const auto entry = [](const char* text) { return PermissionModel::initWithPermission(text); };
  // Group one changes mode, group two is removed, group three is added.
  expectList(PermissionHelper::mergeOldPermissions({entry("g1:read"), entry("g2:read")},
                                                   {entry("g1:write"), entry("g3:read")}),
             {{"g1", "read", PermissionModel::kChanged},
              {"g2", "read", PermissionModel::kRemoved},
              {"g3", "read", PermissionModel::kAdded}});
  // Old mode empty: the new mode, and the new record's change type.
  expectList(PermissionHelper::mergeOldPermissions({entry("g1:")}, {entry("g1:write")}),
             {{"g1", "write", PermissionModel::kUnchanged}});
  // A later record of one uuid replaces the earlier; records without uuid are left out.
  expectList(PermissionHelper::mergeOldPermissions({entry("g1:a"), entry("bad"), entry("g1:b")}, {entry("g1:b")}),
             {{"g1", "b", PermissionModel::kUnchanged}});
  // Records from the group interface carry no mode.
  auto named = PermissionModel::initWithRecord({OlderText{"Group"}, OlderText{"g9"}});
  EXPECT_EQ(named->name(), "Group");
  EXPECT_FALSE(named->mode());
  EXPECT_FALSE(PermissionModel::initWithPermission(entry("g1:a"), entry("g2:a")));
  EXPECT_FALSE(PermissionModel::initWithPermission(nullptr, nullptr));
  EXPECT_EQ(PermissionModel::getChangeType(nullptr, nullptr), PermissionModel::kAdded);
}

}  // namespace
}  // namespace brenvold
