// SPDX-License-Identifier: Apache-2.0
// Review workflow loaders and review decisions against the demo server.
#include <gmock/gmock.h>

#include "CatalogLoaderFixture.h"
#include "app/session/ApplicationDownloadHandler.h"
#include "app/session/ReviewWorkflowLoaders.h"
#include "app/support/StringHelpers.h"

namespace brenvold::catalogtest {
namespace {

// Runs the next-step loader and the approve and reject decisions of app versions against the demo
// server. Loader answers reach a recording delegate in order of arrival, so the tests wait for its
// count to grow and then read the newest entry. Decisions go through a helper that sends one and
// pumps the main loop until the version is idle; the tests then compare what the server received
// with the version's state and with the session's reloads, notifications and alerts. The last test
// covers the note added to a comment when the app is not installed.
struct StepRecorder : LoadReviewWorkflowStepDelegate {
  struct Answer {
    std::shared_ptr<const ReviewWorkflowStepModel> step;
    std::string appUuid, versionUuid;
  };
  std::vector<Answer> answers;
  void reviewWorkflowStepLoaded(const std::shared_ptr<const ReviewWorkflowStepModel>& step, const std::string& appUuid,
                                const std::string& versionUuid) override {
    answers.push_back({step, appUuid, versionUuid});
  }
};

class ReviewRequestsTest : public CatalogLoaderTest {
 protected:
  /// Sends the decision and waits until the version is idle again.
  bool decide(const std::shared_ptr<AppVersionModel>& v, bool approve, const std::string& comment) {
    // False means that no request was sent, so there is nothing to wait for. True says only that
    // one was started: a refusal by the server also ends in true, and callers must look at the
    // state or the alerts for the outcome.
    if (!v->requestAction(approve, comment)) return false;
    pumpUntil([&] { return !v->isActionRunning(); });
    return true;
  }
};

TEST_F(ReviewRequestsTest, NextStepAnswersNameTheirVersion) {
  auto loader = URLConnectionHandler::handler<LoadReviewWorkflowNextStepHandler>(session->older);
  auto recorder = std::make_shared<StepRecorder>();
  ASSERT_TRUE(loader->loadReviewWorkflowNextStep(recorder, appUuid("01"), versionUuid("012")));
  // The loader takes one request at a time. This one is refused while the first still runs and
  // adds no answer, so the recorder's count goes to 1, not 2.
  EXPECT_FALSE(loader->loadReviewWorkflowNextStep(recorder, appUuid("03"), versionUuid("032")));
  pumpUntil([&] { return recorder->answers.size() == 1; });
  ASSERT_TRUE(recorder->answers[0].step);
  EXPECT_EQ(recorder->answers[0].step->name, "Ready to release");
  EXPECT_EQ(recorder->answers[0].step->type, ReviewWorkflowStepModel::kReadyToRelease);
  EXPECT_EQ(recorder->answers[0].versionUuid, versionUuid("012"));
  // A version without step: none, although the loader found one before.
  ASSERT_TRUE(loader->loadReviewWorkflowNextStep(recorder, appUuid("03"), versionUuid("032")));
  pumpUntil([&] { return recorder->answers.size() == 2; });
  EXPECT_FALSE(recorder->answers[1].step);
  EXPECT_EQ(recorder->answers[1].appUuid, appUuid("03"));
  // A failed load is still answered, with a null step, so the delegate is not left waiting. The
  // rule matches every nextStep path and is therefore added only after the two good loads.
  server->addFault(*demo::FaultRule::parse("status=500@.*/nextStep"));
  ASSERT_TRUE(loader->loadReviewWorkflowNextStep(recorder, appUuid("01"), versionUuid("012")));
  pumpUntil([&] { return recorder->answers.size() == 3; });
  EXPECT_FALSE(recorder->answers[2].step);
  EXPECT_EQ(checks.back(), std::make_pair(500, false));  // never a logout

  // A step makes REVIEW the follow-up state, and applying null takes the step away again, which
  // brings back RELEASE.
  AppVersionModel v;
  v.applyWorkflowNextStep(recorder->answers[0].step);
  EXPECT_EQ(v.splitPermissionNextStep(), "REVIEW");
  v.applyWorkflowNextStep(nullptr);
  EXPECT_EQ(v.splitPermissionNextStep(), "RELEASE");
}

TEST_F(ReviewRequestsTest, DecisionTableWithTheBodiesTheServerGot) {
  // Version 012 is in review and uses the approve and reject actions; 013 and 011 are in other
  // states and use move. An empty comment is left out of the body, except when the target is
  // ARCHIVE: there it is sent as "".
  const struct {
    const char* what;
    const char* version;
    bool approve;
    std::string comment;
    bool nextStep;
    const char* action;
    const char* body;
    const char* newState;
  } rows[] = {
      {"approve in review, no next step", "012", true, "", false, "approve", R"({"releaseStatus":"RELEASE"})",
       "RELEASE"},
      {"approve in review, next step", "012", true, "ok", true, "approve",
       R"({"comment":"ok","releaseStatus":"REVIEW"})", "REVIEW"},
      {"approve in development", "013", true, "", false, "move", R"({"releaseStatus":"REVIEW"})", "REVIEW"},
      {"reject in review", "012", false, "", false, "reject", R"({"comment":"","releaseStatus":"ARCHIVE"})", "ARCHIVE"},
      {"reject in development", "013", false, "no", false, "move", R"({"comment":"no","releaseStatus":"ARCHIVE"})",
       "ARCHIVE"},
      {"reject released", "011", false, "", false, "move", R"({"releaseStatus":"REVIEW"})", "REVIEW"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // A decision moves the version on: the first row leaves 012 in RELEASE. A new server per row
    // puts it back in review and starts the list of decisions afresh, so exactly one entry is
    // expected each time.
    startServer();
    session->installationStatus = 1;  // installed: no note
    loadList();
    const auto v = version(row.version);
    ASSERT_TRUE(v);
    // A step without any content is enough. Its presence alone turns the target of an approval
    // from RELEASE into REVIEW, as the first two rows show.
    if (row.nextStep) v->applyWorkflowNextStep(std::make_shared<ReviewWorkflowStepModel>());
    int changes = 0;
    auto token = v->addActionTypeChangedObserver([&](const auto&) { ++changes; });
    ASSERT_TRUE(decide(v, row.approve, row.comment));
    const auto decisions = serverState("decisions");
    ASSERT_EQ(decisions.size(), 1u);
    EXPECT_EQ(decisions[0]["action"], row.action);
    EXPECT_EQ(decisions[0]["versionUuid"], versionUuid(row.version));
    // Compared as parsed JSON, so the order of keys does not matter, but a surplus or missing key
    // such as "comment" does.
    EXPECT_EQ(decisions[0]["body"], demo::Json::parse(row.body));
    EXPECT_EQ(v->releaseStatus(), row.newState);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(session->reloads, 1);
    ASSERT_EQ(session->notifications.size(), 1u);
    EXPECT_NE(session->notifications[0].find("Timetable"), std::string::npos);
    EXPECT_TRUE(session->alerts.empty());
  }
}

TEST_F(ReviewRequestsTest, RefusedDecisionsChangeNothingAndSaySo) {
  loadList();
  const auto v = version("012");
  // Nothing fits an archived version; a blocked or running version sends nothing.
  const auto archived = std::make_shared<AppVersionModel>();
  EXPECT_FALSE(archived->requestAction(false, ""));
  int changes = 0;
  auto token = v->addActionTypeChangedObserver([&](const auto&) { ++changes; });
  // The answer is judged at its header: two refusals, then a server that is gone.
  for (const char* fault : {"status=500@PUT .*/approve", "status=403@PUT .*/approve", ""}) {
    SCOPED_TRACE(fault);
    // Drops the rule of the previous pass, so that the 403 is not hidden by the earlier 500. The
    // pass that stops the server has to be the last, because the others need it to answer.
    server->clearFaults();
    if (*fault)
      server->addFault(*demo::FaultRule::parse(fault));
    else
      server->stop();
    session->alerts.clear();
    // The request does go out in all three passes, hence true. The failure shows in the single
    // alert and in the unchanged REVIEW state.
    ASSERT_TRUE(decide(v, true, "fine"));
    EXPECT_EQ(v->releaseStatus(), "REVIEW");
    EXPECT_TRUE(session->notifications.empty());
    EXPECT_EQ(session->alerts.size(), 1u);
    EXPECT_EQ(session->reloads, 0);
  }
  EXPECT_EQ(changes, 3);  // the form still hears the end of each request
  EXPECT_TRUE(serverState("decisions").empty());
  EXPECT_EQ(v->destReleaseStatus(), "RELEASE");
}

TEST_F(ReviewRequestsTest, NoteForNativeVersionsNotInstalled) {
  loadList();
  const auto v = version("012");
  // With a comment, the note follows after a blank line; without one, it stands alone. Approval
  // and rejection have different notes, and once the status is 1 the comment comes back unchanged.
  session->installationStatus = CatalogSession::kNotInstalled;
  const auto note = localizedStringForKey("ApproveNativeAppWithoutInstallation");
  EXPECT_EQ(v->prepareCommentWithNoteIfAppIsNotInstalled(true, "fine"), "fine\n\n" + note);
  EXPECT_EQ(v->prepareCommentWithNoteIfAppIsNotInstalled(true, ""), note);
  EXPECT_EQ(v->prepareCommentWithNoteIfAppIsNotInstalled(false, ""),
            localizedStringForKey("RejectNativeAppWithoutInstallation"));
  session->installationStatus = 1;
  EXPECT_EQ(v->prepareCommentWithNoteIfAppIsNotInstalled(true, "fine"), "fine");
}

}  // namespace
}  // namespace brenvold::catalogtest
