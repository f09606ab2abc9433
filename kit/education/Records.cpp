// SPDX-License-Identifier: Apache-2.0
// JSON coding of the education family's plain records.
#include "kit/core/RecordFields.h"
#include "kit/education/Course.h"
#include "kit/education/LessonAction.h"
#include "kit/education/LessonDevice.h"
#include "kit/education/LessonStudent.h"

namespace brenvoldkit {

BRENVOLD_RECORD_CODING(CourseDetails)
BRENVOLD_RECORD_CODING(Course)
BRENVOLD_RECORD_CODING(LessonAction)
BRENVOLD_RECORD_CODING(LessonDevice)
BRENVOLD_RECORD_CODING(LessonStudent)

}  // namespace brenvoldkit
