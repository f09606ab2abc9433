// SPDX-License-Identifier: Apache-2.0
#include "app/olderclient/URLRequestUserAgent.h"

#include "app/support/JsonHelper.h"
#include "app/support/StringHelpers.h"
#include "platform/foundation/DeviceInfo.h"

namespace brenvold::URLRequestUserAgent {
namespace {

// Without text the request stays as it was, "Content-Type" included, so the JSON type is set only
// together with a body.
void setBody(platform::URLRequest& request, const std::optional<std::string>& json) {
  if (!json) return;
  request.setHttpBody(platform::dataFromString(*json));
  setContentTypeJson(request);
}

}  // namespace

// Only the device word varies: a tablet gives "Mozilla/5.0 (iPad; U; CPU iPhone OS 3_0 like Mac OS
// X)", anything else has "iPhone" in that place.
std::string defaultUserAgent() {
  bool tablet = platform::DeviceInfo::current().userInterfaceIdiom == platform::UserInterfaceIdiom::pad;
  return stringWithFormat("Mozilla/5.0 (%@; U; CPU iPhone OS 3_0 like Mac OS X)", {tablet ? "iPad" : "iPhone"});
}

void setDefaultUserAgent(platform::URLRequest& request) { request.setValue(defaultUserAgent(), "User-Agent"); }

void setAcceptJson(platform::URLRequest& request) { request.setValue("application/json", "Accept"); }

void setContentTypeJson(platform::URLRequest& request) { request.setValue("application/json", "Content-Type"); }

// Body and method are independent: no object with the method "DELETE" sets just the method, and
// without a method the request keeps its own.
void setJsonBody(platform::URLRequest& request, const std::optional<nlohmann::json>& object,
                 const std::optional<std::string>& httpMethod) {
  if (object) setBody(request, JSONRepresentation(*object));
  if (httpMethod) request.setHttpMethod(*httpMethod);
}

void setJsonBody(platform::URLRequest& request, const OrderedDictionary& object,
                 const std::optional<std::string>& httpMethod) {
  setBody(request, JSONRepresentation(object));
  if (httpMethod) request.setHttpMethod(*httpMethod);
}

// Each part is applied only when given. Unlike `setJsonBody`, a text without `contentType` leaves
// the "Content-Type" header alone.
void setHTTPBody(platform::URLRequest& request, const std::optional<std::string>& text,
                 const std::optional<std::string>& contentType, const std::optional<std::string>& httpMethod) {
  if (text) request.setHttpBody(platform::dataFromString(*text));
  if (contentType) request.setValue(*contentType, "Content-Type");
  if (httpMethod) request.setHttpMethod(*httpMethod);
}

// The text is encoded whole, so the caller joins name and password with a colon first: "user:pass"
// becomes "Basic dXNlcjpwYXNz".
void setBasicAuth(platform::URLRequest& request, std::string_view text) {
  request.setValue("Basic " + base64forString(text), "Authorization");
}

void setDeviceHeaders(platform::URLRequest& request, const std::optional<std::string>& deviceKey,
                      const std::optional<std::string>& deviceUuid, const std::optional<std::string>& serverUrl) {
  // Both headers are bound to the server's origin, so without a usable server URL neither is
  // added.
  if (!serverUrl || serverUrl->empty()) return;
  auto base = platform::URL::fromString(*serverUrl);
  if (!base) return;
  if (deviceKey && !deviceKey->empty()) {
    request.addOriginBoundHeaderField({std::string(kDeviceKeyHeader), *deviceKey, *base});
  }
  // Checked apart from the key: a device with only one of the two values still sends that one.
  if (deviceUuid && !deviceUuid->empty()) {
    request.addOriginBoundHeaderField({std::string(kDeviceUuidHeader), *deviceUuid, *base});
  }
}

}  // namespace brenvold::URLRequestUserAgent
