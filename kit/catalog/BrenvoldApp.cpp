// SPDX-License-Identifier: Apache-2.0
#include "kit/catalog/BrenvoldApp.h"

namespace brenvoldkit {

BrenvoldApp BrenvoldApp::webLink(const std::string& displayName, const std::string& url, bool fullScreen) {
  BrenvoldApp app;
  app.defaultName = displayName;
  app.type = AppType::webclip;
  app.fullScreen = fullScreen;
  app.versions = std::vector<Version>{Version::webLink(displayName, url)};
  return app;
}

platform::DecodeResult<BrenvoldApp> BrenvoldApp::fromJson(const platform::Json& json, const std::string& path) {
  BrenvoldApp a;
  platform::JsonObjectReader in(json, path);
  in.optional("organizationUuid", a.organizationUuid)
      .optional("type", a.type)
      .optional("defaultName", a.defaultName)
      .optional("internalName", a.internalName)
      .optional("country", a.country)
      .optional("platforms", a.platforms)
      .optional("allowedAppOperations", a.allowedAppOperations)
      .optional("uuid", a.uuid)
      .optional("modifiedBy", a.modifiedBy)
      .optional("createdBy", a.createdBy)
      .optional("creationDate", a.creationDate)
      .optional("modificationDate", a.modificationDate)
      .optional("versions", a.versions)
      .optional("fullScreen", a.fullScreen);
  return in.finish(std::move(a));
}

platform::Json BrenvoldApp::toJson() const {
  platform::JsonObjectWriter out;
  out.set("organizationUuid", organizationUuid)
      .set("type", type)
      .set("defaultName", defaultName)
      .set("internalName", internalName)
      .set("country", country)
      .set("platforms", platforms)
      .set("allowedAppOperations", allowedAppOperations)
      .set("uuid", uuid)
      .set("modifiedBy", modifiedBy)
      .set("createdBy", createdBy)
      .set("creationDate", creationDate)
      .set("modificationDate", modificationDate)
      .set("versions", versions)
      .set("fullScreen", fullScreen);
  return out.take();
}

}  // namespace brenvoldkit
