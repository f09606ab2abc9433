// SPDX-License-Identifier: Apache-2.0
#include "kit/catalog/Category.h"

namespace brenvoldkit {

platform::DecodeResult<Category> Category::fromJson(const platform::Json& json, const std::string& path) {
  Category c;
  platform::JsonObjectReader in(json, path);
  in.optional("organizationUuid", c.organizationUuid)
      .optional("defaultName", c.defaultName)
      .required("names", c.names)
      .required("descriptions", c.descriptions)
      .required("apps", c.apps)
      .optional("color", c.color);
  return in.finish(std::move(c));
}

platform::Json Category::toJson() const {
  platform::JsonObjectWriter out;
  out.set("organizationUuid", organizationUuid)
      .set("defaultName", defaultName)
      .set("names", names)
      .set("descriptions", descriptions)
      .set("apps", apps)
      .set("color", color);
  return out.take();
}

}  // namespace brenvoldkit
