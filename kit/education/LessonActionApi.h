// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

#include "kit/core/BrenvoldApi.h"
#include "kit/education/LessonAction.h"

namespace brenvoldkit {

/// Starts and stops lessons on the server.
class LessonActionApi {
 public:
  /// POST of the action to "/education/lessons/" + uuid + "/actions" (the uuid as one path
  /// segment). The first action of the answer; noResultReceived without one. The envelope's
  /// errors are not looked at.
  static void create(const LessonAction& lessonAction, const std::string& lessonUuid,
                     BrenvoldApi::Completion<LessonAction> completion);

  static std::string actionsPath(const std::string& lessonUuid);
};

}  // namespace brenvoldkit
