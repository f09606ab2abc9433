// SPDX-License-Identifier: Apache-2.0
#include "kit/education/LessonActionApi.h"

#include "kit/education/LessonApi.h"

namespace brenvoldkit {

// Posts start and stop actions to a path below the lesson's own, so a change to
// LessonApi::itemPath moves this one too.
std::string LessonActionApi::actionsPath(const std::string& lessonUuid) {
  return LessonApi::itemPath(lessonUuid) + "/actions";
}

void LessonActionApi::create(const LessonAction& lessonAction, const std::string& lessonUuid,
                             BrenvoldApi::Completion<LessonAction> completion) {
  // The answer is decoded as the same type that is sent.
  BrenvoldApi::postToEndpoint<LessonAction>(lessonAction, actionsPath(lessonUuid), std::move(completion));
}

}  // namespace brenvoldkit
