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
  // No primary server and an address that does not parse give the same empty result, which
  // `upload` and `get` turn into an immediate nullptr completion.
  if (!dependencies.serverUrl) return std::nullopt;
  auto components = platform::URLComponents::fromString(*dependencies.serverUrl + PushDeviceApi::kPath);
  if (!components) return std::nullopt;
  if (uuid) {
    // The path is read and set in its encoded form, so the escapes made for the uuid stay as they
    // are and the uuid remains one segment.
    components->setPercentEncodedPath(components->percentEncodedPath() + "/" +
                                      platform::percentEncodePathSegment(*uuid));
  }
  return components->url();
}

/// The results of the older envelope where they stand in the text: a list of objects.
struct ResultObjects {
  platform::JsonView list;

  static bool fromJsonView(const platform::JsonView& view, ResultObjects& out) {
    if (view.kind() != platform::JsonView::Kind::array) return false;
    platform::JsonElementCursor elements(view);
    platform::JsonView element;
    while (elements.next(element)) {
      // One element that is not an object refuses the whole list, although `firstResult` uses just
      // the first. An empty list passes here and yields no record there.
      if (element.kind() != platform::JsonView::Kind::object) return false;
    }
    // Still a view of the text, not a copy, so `firstResult` finishes with it inside the reading
    // callback.
    out.list = view;
    return true;
  }
};

/// The record of the first result of the older envelope, read from the text once the envelope is
/// known to be whole: nothing but the record is made of it.
std::shared_ptr<PushDevice> firstResult(Body data) {
  if (!data) return nullptr;
  std::shared_ptr<PushDevice> record;
  const auto reading = platform::withJsonView(*data, {}, [&](const platform::JsonView& root) {
    decoding_detail::LegacyEnvelope<ResultObjects> envelope;
    if (!platform::json_detail::readRecordView(root, envelope)) return;
    platform::JsonElementCursor results(envelope.results.list);
    platform::JsonView first;
    if (results.next(first)) record = PushDevice::init(first);
  });
  // The callback may have made a record before the reading as a whole is refused; that record is
  // dropped here.
  return reading ? record : nullptr;
}

void send(const RequestDependencies& dependencies, OutgoingRequest request, PushDeviceApi::Completion completion) {
  // The body sent and the answer both carry the push token, so logging is switched off here, the
  // one place that `upload` and `get` both pass through.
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
  // Without this check a null uuid would reach `pushDevicesUrl`, and the PUT would go to the
  // collection's own URL.
  if (!pushDevice.uuid) return completion(nullptr);
  // The pointer refers into the caller's record; `upload` uses it up while building the URL,
  // before it returns.
  upload("PUT", pushDevice, &*pushDevice.uuid, std::move(completion));
}

void PushDeviceApi::get(const std::string& uuid, Completion completion) {
  auto dependencies = RequestDependencies::read(RequestDependencies::Server::primaryOnly);
  auto url = pushDevicesUrl(dependencies, &uuid);
  if (!url) return completion(nullptr);
  send(dependencies, {.url = *url, .timeout = RequestTimeout::session}, std::move(completion));
}

}  // namespace brenvoldkit
