// SPDX-License-Identifier: Apache-2.0
#include "app/session/CategoryFiling.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string_view>

#include "app/session/AppVersionModel.h"

namespace brenvold {
namespace {

using ::testing::ElementsAreArray;

/// A version whose uuid names it.
class NamedVersion : public AppVersionModel {
 public:
  explicit NamedVersion(std::string uuid) { setUuid(std::move(uuid)); }
};

// Each row files versions (a uuid and the list of names it hands out; versions naming the same list
// share it, as an app's versions share their app's) and tells, per name in byte order, what is
// filed there: "name=count: uuids".
TEST(CategoryFilingTest, FilesEachVersionUnderEachOfItsNamesInTheFilingsOrder) {
  using Lists = std::map<std::string, std::vector<std::string>>;
  const struct {
    const char* what;
    Lists lists;
    std::vector<std::pair<std::string, std::string>> versions;  // uuid, list
    std::vector<std::string> kept;                              // names filed; empty: all
    std::vector<std::string> filed;
  } rows[] = {
      {"nothing", {}, {}, {}, {}},
      {"one list of two names", {{"A", {"b", "a"}}}, {{"v1", "A"}, {"v2", "A"}}, {}, {"a=2: v1 v2", "b=2: v1 v2"}},
      {"lists interleaved keep the versions' order",
       {{"A", {"x"}}, {"B", {"x", "y"}}},
       {{"v1", "A"}, {"v2", "B"}, {"v3", "A"}, {"v4", "B"}},
       {},
       {"x=4: v1 v2 v3 v4", "y=2: v2 v4"}},
      {"a name twice in a list files twice", {{"A", {"a", "b", "a"}}}, {{"v1", "A"}}, {}, {"a=2: v1 v1", "b=1: v1"}},
      {"an empty list files nowhere", {{"A", {}}, {"B", {"b"}}}, {{"v1", "A"}, {"v2", "B"}}, {}, {"b=1: v2"}},
      {"names in byte order, case apart",
       {{"A", {"b", "B", "a"}}},
       {{"v1", "A"}},
       {},
       {"B=1: v1", "a=1: v1", "b=1: v1"}},
      {"only the names kept",
       {{"A", {"a", "b", "c"}}},
       {{"v1", "A"}, {"v2", "A"}},
       {"c", "a", "d"},
       {"a=2: v1 v2", "c=2: v1 v2"}},
      {"many lists of one name each",
       {{"A", {"n"}}, {"B", {"n"}}, {"C", {"n", "m"}}},
       {{"v1", "C"}, {"v2", "B"}, {"v3", "A"}, {"v4", "C"}},
       {},
       {"m=2: v1 v4", "n=4: v1 v2 v3 v4"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    std::map<std::string, CategoryFiling::Names> lists;
    for (const auto& [name, names] : row.lists) lists[name] = std::make_shared<const std::vector<std::string>>(names);
    std::map<const AppVersionModel*, CategoryFiling::Names> listOf;
    CategoryFiling::Versions versions;
    for (const auto& [uuid, list] : row.versions) {
      versions.push_back(std::make_shared<NamedVersion>(uuid));
      listOf[versions.back().get()] = lists.at(list);
    }
    const auto namesOf = [&](const AppVersionModel& version) { return listOf.at(&version); };
    std::vector<std::string_view> kept(row.kept.begin(), row.kept.end());
    std::sort(kept.begin(), kept.end());
    const CategoryFiling::SortedNames sorted{kept.size(), [&](std::size_t at) { return kept[at]; }};
    const CategoryFiling filing(versions, namesOf, kept.empty() ? nullptr : &sorted);
    std::vector<std::string> filed;
    for (std::size_t place = 0; place < filing.size(); ++place) {
      std::string text = filing.name(place) + "=" + std::to_string(filing.count(place)) + ":";
      for (const auto& version : filing.versionsAt(place)) text += " " + version->uuid().value_or("-");
      filed.push_back(text);
      EXPECT_EQ(filing.placeOf(filing.name(place)), place);
      EXPECT_EQ(filing.versionsOf(filing.name(place)).size(), filing.count(place));
    }
    EXPECT_THAT(filed, ElementsAreArray(row.filed));
    EXPECT_FALSE(filing.placeOf("none"));
    EXPECT_TRUE(filing.versionsOf("none").empty());
  }
}

// A filing of one name holds it with its versions in their order, and holds it where there are none.
TEST(CategoryFilingTest, OneNameFilesAllItsVersionsEvenNone) {
  for (const std::size_t count : {0, 3}) {
    SCOPED_TRACE(count);
    CategoryFiling::Versions versions;
    for (std::size_t n = 0; n < count; ++n) versions.push_back(std::make_shared<NamedVersion>("v" + std::to_string(n)));
    const CategoryFiling filing("Tools", versions);
    ASSERT_EQ(filing.size(), 1u);
    EXPECT_EQ(filing.name(0), "Tools");
    EXPECT_EQ(filing.count(0), count);
    EXPECT_EQ(filing.versionsOf("Tools"), versions);
  }
}

// A name is found from any place it is looked for from, and a name that is not filed from none.
TEST(CategoryFilingTest, ANameIsFoundFromAnyPlaceNearIt) {
  std::vector<std::string> names;
  names.reserve(37);
  for (int n = 0; n < 37; ++n) names.push_back("n" + std::to_string(100 + 2 * n));  // n100, n102, ... n172
  CategoryFiling::Names list = std::make_shared<const std::vector<std::string>>(names);
  const CategoryFiling filing({std::make_shared<NamedVersion>("v")}, [&](const AppVersionModel&) { return list; });
  ASSERT_EQ(filing.size(), names.size());
  for (std::size_t near = 0; near <= names.size() + 1; ++near) {
    SCOPED_TRACE(near);
    for (std::size_t at = 0; at < names.size(); ++at) EXPECT_EQ(filing.placeOf(names[at], near), at);
    for (const char* absent : {"a", "n101", "n141", "n171", "n173", "z"}) EXPECT_FALSE(filing.placeOf(absent, near));
  }
}

}  // namespace
}  // namespace brenvold
