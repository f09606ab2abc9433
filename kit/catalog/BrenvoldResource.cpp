// SPDX-License-Identifier: Apache-2.0
#include "kit/catalog/BrenvoldResource.h"

namespace brenvoldkit {

platform::DecodeResult<BrenvoldResource> BrenvoldResource::fromJson(const platform::Json& json,
                                                                    const std::string& path) {
  BrenvoldResource r;
  platform::JsonObjectReader in(json, path);
  in.optional("name", r.name)
      .optional("contentType", r.contentType)
      .optional("size", r.size)
      .optional("modificationDate", r.modificationDate)
      .optional("downloadCount", r.downloadCount)
      .optional("properties", r.properties)
      .optional("hashcode", r.hashcode)
      .optional("link", r.link)
      .optional("uuid", r.uuid);
  return in.finish(std::move(r));
}

platform::Json BrenvoldResource::toJson() const {
  platform::JsonObjectWriter out;
  out.set("name", name)
      .set("contentType", contentType)
      .set("size", size)
      .set("modificationDate", modificationDate)
      .set("downloadCount", downloadCount)
      .set("properties", properties)
      .set("hashcode", hashcode)
      .set("link", link)
      .set("uuid", uuid);
  return out.take();
}

}  // namespace brenvoldkit
