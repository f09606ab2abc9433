// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

#include "tools/demo-server/DemoData.h"

namespace demo {

/// What the server reports about a lesson's students, and how it changes while the lesson runs,
/// so that a teacher's screens show real changes between rereads.
///
/// A lesson in preparation reports each student's devices with the lesson's apps they lack. From
/// START on, every read of the lesson moves it one step (the students counted in uuid order):
///
///   step 0 (started)  every device is still to report in: level INFO, no problems;
///   step 1            the devices of the first two students of every three report in, with the
///                     lesson's apps they lack (MISSING_APPS; none lacking: no problem); the
///                     third is still to report in;
///   step 2            the third reports in: the lesson's apps the device lacks, and those it has
///                     no volume-purchase licence for because none is left (MISSING_VPP_ASSIGNMENTS);
///   step 3 on         the first student's device goes offline and leaves the lesson: the student
///                     has no device in it (HAS_NO_DEVICE).
///
/// A student without any device has HAS_NO_DEVICE throughout. The student's state in the lesson
/// (ACTIVE, INACTIVE) is the lesson's own and is copied into the report.
class LessonSimulation {
 public:
  /// The report of a student of a lesson in preparation.
  static Json preparedStudent(DemoData& data, const Json& lesson, const std::string& studentUuid);
  /// Rewrites the reports of every student of `lesson` for `step` of a running lesson.
  static void applyStep(DemoData& data, Json& lesson, int step);
};

}  // namespace demo
