// SPDX-License-Identifier: Apache-2.0
#include "kit/education/Course.h"

namespace brenvoldkit {

// Converts courses and their participant lists between JSON and the structs. Reading fills a
// default-constructed value key by key through a reader, and finish() then turns it into the
// result; writing chains the same keys into a writer and takes the object out.
platform::DecodeResult<CourseDetails> CourseDetails::fromJson(const platform::Json& json, const std::string& path) {
  CourseDetails d;
  platform::JsonObjectReader r(json, path);
  r.required("studentUsers", d.studentUsers).required("studentGroups", d.studentGroups);
  r.required("teacherUsers", d.teacherUsers).required("teacherGroups", d.teacherGroups);
  // Must come last: it moves the filled struct away, so a key read afterwards would miss the
  // result.
  return r.finish(std::move(d));
}

platform::Json CourseDetails::toJson() const {
  platform::JsonObjectWriter w;
  w.set("studentUsers", studentUsers).set("studentGroups", studentGroups);
  w.set("teacherUsers", teacherUsers).set("teacherGroups", teacherGroups);
  return w.take();
}

platform::DecodeResult<Course> Course::fromJson(const platform::Json& json, const std::string& path) {
  Course c;
  platform::JsonObjectReader r(json, path);
  r.optional("uuid", c.uuid).optional("name", c.name).optional("desc", c.desc).optional("courseId", c.courseId);
  r.optional("details", c.details).optional("organizationUuid", c.organizationUuid);
  return r.finish(std::move(c));
}

platform::Json Course::toJson() const {
  platform::JsonObjectWriter w;
  // Keys here must stay equal to those in fromJson, or a written course would not read back the
  // same.
  w.set("uuid", uuid).set("name", name).set("desc", desc).set("courseId", courseId);
  w.set("details", details).set("organizationUuid", organizationUuid);
  return w.take();
}

}  // namespace brenvoldkit
