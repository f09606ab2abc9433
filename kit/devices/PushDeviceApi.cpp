// SPDX-License-Identifier: Apache-2.0
#include "kit/devices/PushDeviceApi.h"

#include "kit/core/AnswerOutcome.h"
#include "kit/core/RequestSender.h"
#include "kit/core/ResponseDecoding.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/URLComponents.h"

namespace brenvoldkit {

namespace {

/// The push-devices URL of the primary server, with "/<uuid>" when a uuid is given.
std::optional<platform::URL> pushDevicesUrl(const RequestDependencies& dependencies, const std::string* uuid) {
  if (!dependencies.serverUrl) return std::nullopt;
  auto components = platform::URLComponents::fromString(*dependencies.serverUrl + PushDeviceApi::kPath);
  if (!components) return std::nullopt;
  if (uuid) {
    components->setPercentEncodedPath(components->percentEncodedPath() + "/" +
                                      platform::percentEncodePathSegment(*uuid));
  }
  return components->url();
}

/// The first result of the older envelope (as deserializeLegacyResponseResult reads it), made a
/// record from its tree, which it takes from.
std::shared_ptr<PushDevice> firstResult(Body data) {
  if (!data) return nullptr;
  auto envelope = platform::decodeJsonText<decoding_detail::LegacyResults>(*data);
  if (!envelope) return nullptr;
  auto& results = envelope.value().results;
  if (results.empty()) return nullptr;
  for (const auto& result : results) {
    if (!result.is_object()) return nullptr;
  }
  return PushDevice::init(std::move(results.front()));
}

void send(const RequestDependencies& dependencies, OutgoingRequest request, PushDeviceApi::Completion completion) {
  request.logging = RequestLogging::none;
  sendRequest(dependencies, std::move(request), answering(&firstResult, valueOrEmpty(std::move(completion))));
}

void upload(const char* method, const PushDevice& pushDevice, const std::string* uuid,
            PushDeviceApi::Completion completion) {
  auto dependencies = RequestDependencies::read(RequestDependencies::Server::primaryOnly);
  auto url = pushDevicesUrl(dependencies, uuid);
  if (!url) return completion(nullptr);
  auto body = pushDevice.jsonRepresentation();
  if (!body) return completion(nullptr);
  send(dependencies, {.url = *url, .method = method, .upload = platform::dataFromString(*body)}, std::move(completion));
}

}  // namespace

void PushDeviceApi::create(const PushDevice& pushDevice, Completion completion) {
  upload("POST", pushDevice, nullptr, std::move(completion));
}

void PushDeviceApi::update(const PushDevice& pushDevice, Completion completion) {
  if (!pushDevice.uuid) return completion(nullptr);
  upload("PUT", pushDevice, &*pushDevice.uuid, std::move(completion));
}

void PushDeviceApi::get(const std::string& uuid, Completion completion) {
  auto dependencies = RequestDependencies::read(RequestDependencies::Server::primaryOnly);
  auto url = pushDevicesUrl(dependencies, &uuid);
  if (!url) return completion(nullptr);
  send(dependencies, {.url = *url, .timeout = RequestTimeout::session}, std::move(completion));
}

}  // namespace brenvoldkit
