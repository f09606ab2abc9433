// SPDX-License-Identifier: Apache-2.0
#include "app/session/ReviewWorkflowModel.h"

#include <gtest/gtest.h>

namespace brenvold {
namespace {

using Json = nlohmann::json;

// Parses workflow and step JSON given in the tests and checks which parts survive and how odd
// values are read. The workflow test covers the choice among several results and the handling of
// repeated or missing uuids; the step test covers single fields whose JSON type is not the
// expected one.
TEST(ReviewWorkflowModel, UsesTheLastResultAndKeepsStepOrder) {
  const auto model = ReviewWorkflowModel::initWithJson(Json::parse(R"({"results":[
      {"active":false,"steps":[{"uuid":"old"}]},
      {"active":true,"steps":[{"uuid":"b","name":"Second"},{"uuid":"a","name":"First"},{"name":"no uuid"},
                              {"uuid":"b","name":"Second again"}]}]})"));
  EXPECT_TRUE(model->workflowActive());
  // The last result lists four steps and two remain: the one without uuid is dropped, and the
  // second "b" takes over the position of the first. "old" stands only in the earlier result and
  // is not found.
  ASSERT_EQ(model->steps().size(), 2u);
  EXPECT_EQ(model->steps()[0]->uuid, "b");
  EXPECT_EQ(model->steps()[0]->name, "Second again");  // replaced in place
  EXPECT_EQ(model->steps()[1]->uuid, "a");
  EXPECT_EQ(model->step("a")->name, "First");
  EXPECT_FALSE(model->step("old"));

  const auto empty = ReviewWorkflowModel::initWithJson(Json::parse(R"({"results":[]})"));
  EXPECT_FALSE(empty->workflowActive());
  EXPECT_TRUE(empty->steps().empty());
}

TEST(ReviewWorkflowStepModel, ReadsLeniently) {
  const struct {
    Json json;
    std::int32_t type;
    // Dates are numbers of milliseconds cut towards zero: 1999 gives 1 and -1999 gives -1, where
    // rounding down would give -2. A date in a string is not read and leaves 0. Only the exact
    // spelling READY_TO_RELEASE gives type 0.
    std::int64_t creationSeconds;
  } rows[] = {
      {{{"type", "READY_TO_RELEASE"}, {"creationDate", 1999}}, 0, 1},
      {{{"type", "ready_to_release"}}, 1, 0},
      {{{"creationDate", "1999"}}, 1, 0},
      {{{"type", 0}, {"creationDate", -1999}}, 1, -1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.json.dump());
    const auto step = ReviewWorkflowStepModel::initWithJson(row.json);
    EXPECT_EQ(step.type, row.type);
    EXPECT_EQ(step.creationDate.time_since_epoch(), std::chrono::seconds{row.creationSeconds});
  }
  // Non-empty text and a 1 count as true, "4" is read as a number, a single app is wrapped into an
  // array, and a name given as an object yields its message.
  const auto step = ReviewWorkflowStepModel::initWithJson({{"assigneeIsUser", "X"},
                                                           {"requestedAppsOnly", 1},
                                                           {"versionCount", "4"},
                                                           {"apps", "one"},
                                                           {"name", {{"message", "M"}}}});
  EXPECT_TRUE(step.assigneeIsUser);
  EXPECT_TRUE(step.requestedAppsOnly);
  EXPECT_EQ(step.versionCount, 4);
  EXPECT_EQ(step.apps, Json::array({"one"}));
  EXPECT_EQ(step.name, "M");
  EXPECT_EQ(catalogDateOfNumber(1e30)->time_since_epoch().count() > 0, true);  // clamped, not wrapped
}

}  // namespace
}  // namespace brenvold
