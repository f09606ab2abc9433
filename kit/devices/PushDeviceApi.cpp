// SPDX-License-Identifier: Apache-2.0
#include "kit/devices/PushDeviceApi.h"

#include "kit/core/BrenvoldApi.h"
#include "kit/core/BrenvoldApiDependencies.h"
#include "kit/core/ResponseDecoding.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/URLComponents.h"
#include "platform/foundation/URLRequest.h"

namespace brenvoldkit {

namespace {

/// The push-devices URL of the primary server, with "/<uuid>" when a uuid is given.
std::optional<platform::URL> pushDevicesUrl(const std::string* uuid) {
  auto server = registeredDependencies()->primaryServerUrl();
  if (!server) return std::nullopt;
  auto components = platform::URLComponents::fromString(*server + PushDeviceApi::kPath);
  if (!components) return std::nullopt;
  if (uuid) {
    components->setPercentEncodedPath(components->percentEncodedPath() + "/" +
                                      platform::percentEncodePathSegment(*uuid));
  }
  return components->url();
}

platform::URLSession::CompletionHandler answerHandler(PushDeviceApi::Completion completion) {
  return [completion = std::move(completion)](std::optional<platform::Data> data,
                                              std::optional<platform::HTTPURLResponse> response,
                                              std::optional<platform::NetworkError>) {
    // An error status never gives a record, whatever its body holds.
    if (!data || (response && response->statusCode() >= 400)) return completion(nullptr);
    std::string_view body(reinterpret_cast<const char*>(data->data()), data->size());
    completion(deserializeLegacyResponseResult<PushDevice>(body));
  };
}

void send(const char* method, const PushDevice& pushDevice, const std::string* uuid,
          PushDeviceApi::Completion completion) {
  auto url = pushDevicesUrl(uuid);
  if (!url) return completion(nullptr);
  auto body = pushDevice.jsonRepresentation();
  if (!body) return completion(nullptr);

  platform::URLRequest request(*url, platform::URLRequestCachePolicy::useProtocolCachePolicy,
                               BrenvoldApi::kRequestTimeout);
  request.setHttpMethod(method);
  auto session = registeredDependencies()->urlSession();
  session->uploadTask(std::move(request), platform::dataFromString(*body), answerHandler(std::move(completion)))
      ->resume();
}

}  // namespace

void PushDeviceApi::create(const PushDevice& pushDevice, Completion completion) {
  send("POST", pushDevice, nullptr, std::move(completion));
}

void PushDeviceApi::update(const PushDevice& pushDevice, Completion completion) {
  if (!pushDevice.uuid) return completion(nullptr);
  send("PUT", pushDevice, &*pushDevice.uuid, std::move(completion));
}

void PushDeviceApi::get(const std::string& uuid, Completion completion) {
  auto url = pushDevicesUrl(&uuid);
  if (!url) return completion(nullptr);
  registeredDependencies()->urlSession()->dataTask(*url, answerHandler(std::move(completion)))->resume();
}

}  // namespace brenvoldkit
