// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <vector>

#include "kit/education/Course.h"

namespace brenvoldkit {

/// The signed-in teacher's courses, as the session keeps them (never sent or read as JSON).
/// Shared by the session's holders through a std::shared_ptr.
struct Education {
  std::vector<Course> teacherCourses;
};

}  // namespace brenvoldkit
