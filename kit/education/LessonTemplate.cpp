// SPDX-License-Identifier: Apache-2.0
#include "kit/education/LessonTemplate.h"

#include <string_view>

namespace brenvoldkit {

bool LessonTemplate::byName(const LessonTemplate& lhs, const LessonTemplate& rhs) {
  // std::string_view compares as unsigned chars, so UTF-8 text sorts by code point.
  return std::string_view(lhs.name_.value_or("")) < std::string_view(rhs.name_.value_or(""));
}

platform::DecodeResult<LessonTemplate> LessonTemplate::fromJson(const platform::Json& json, const std::string& path) {
  LessonTemplate t;
  platform::JsonObjectReader r(json, path);
  r.optional("uuid", t.uuid_).optional("ownerUuid", t.ownerUuid_).optional("organizationUuid", t.organizationUuid_);
  t.readContentFields(r);
  r.optional("modifiedBy", t.modifiedBy_).optional("createdBy", t.createdBy_);
  r.optional("creationDate", t.creationDate_).optional("modificationDate", t.modificationDate_);
  r.optional("owner", t.owner_);
  return r.finish(std::move(t));
}

platform::Json LessonTemplate::toJson() const {
  platform::JsonObjectWriter w;
  w.set("uuid", uuid_);
  writeNameAndLists(w);
  w.set("ownerUuid", ownerUuid_).set("organizationUuid", organizationUuid_);
  w.set("modifiedBy", modifiedBy_).set("createdBy", createdBy_);
  w.set("creationDate", creationDate_).set("modificationDate", modificationDate_);
  writeSwitches(w);
  w.set("owner", owner_);
  return w.take();
}

}  // namespace brenvoldkit
