// SPDX-License-Identifier: Apache-2.0
#include "kit/education/LessonAction.h"

namespace brenvoldkit {

// Reads and writes a lesson action as JSON, using the same three keys both ways.
platform::DecodeResult<LessonAction> LessonAction::fromJson(const platform::Json& json, const std::string& path) {
  // Starts with type `unknown` and no statuses; an absent optional status simply leaves its field
  // without value.
  LessonAction a;
  platform::JsonObjectReader r(json, path);
  r.required("actionType", a.actionType).optional("oldLessonStatus", a.oldLessonStatus);
  r.optional("newLessonStatus", a.newLessonStatus);
  return r.finish(std::move(a));
}

platform::Json LessonAction::toJson() const {
  platform::JsonObjectWriter w;
  w.set("actionType", actionType).set("oldLessonStatus", oldLessonStatus).set("newLessonStatus", newLessonStatus);
  return w.take();
}

}  // namespace brenvoldkit
