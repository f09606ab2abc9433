// SPDX-License-Identifier: Apache-2.0
#include "kit/catalog/VersionBinary.h"

namespace brenvoldkit {

platform::DecodeResult<VersionBinary> VersionBinary::fromJson(const platform::Json& json, const std::string& path) {
  VersionBinary b;
  platform::JsonObjectReader in(json, path);
  in.optional("createdBy", b.createdBy)
      .optional("creationDate", b.creationDate)
      .optional("binaryType", b.binaryType)
      .optional("resourceUuid", b.resourceUuid);
  return in.finish(std::move(b));
}

platform::Json VersionBinary::toJson() const {
  platform::JsonObjectWriter out;
  out.set("createdBy", createdBy)
      .set("creationDate", creationDate)
      .set("binaryType", binaryType)
      .set("resourceUuid", resourceUuid);
  return out.take();
}

}  // namespace brenvoldkit
