// SPDX-License-Identifier: Apache-2.0
#pragma once

// The generic client of the server's REST interface. Every operation is static except the two
// invitation requests. Requests go to the server URL + "/brenvold/api/v1" + endpoint on the
// session of the registered dependencies, with a 60-second timeout and no header fields of their
// own (the session adds the JSON content type and the device headers).
//
// Completions are called exactly once: at once on the caller's thread when nothing could be sent
// (invalidEndpoint, serializationError), otherwise on the session's delegate queue. An answer with
// status 400 or more never completes as success: where its body would have decoded to a success,
// the completion gets deserializationError carrying an HTTPStatusError.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/core/AnswerOutcome.h"
#include "kit/core/ApiError.h"
#include "kit/core/BrenvoldApiDependencies.h"
#include "kit/core/BrenvoldResponseWrapper.h"
#include "kit/core/Filter.h"
#include "kit/core/HTTPStatusError.h"
#include "kit/core/JsonCodingError.h"
#include "kit/core/RequestSender.h"
#include "kit/core/ResponseDecoding.h"
#include "kit/core/Result.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/HTTPURLResponse.h"
#include "platform/foundation/NetworkError.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/URLComponents.h"
#include "platform/foundation/URLRequest.h"

namespace brenvoldkit {

class InvitationGetRequest;
class InvitationUpdateRequest;

class BrenvoldApi {
 public:
  using ApiError = brenvoldkit::ApiError;
  template <class T>
  using Completion = std::function<void(Result<T>)>;
  template <class T>
  using Wrapper = BrenvoldResponseWrapper<T>;

  static constexpr const char* kApiPrefix = "/brenvold/api/v1";
  static constexpr platform::Seconds kRequestTimeout{60.0};

  // --- Server address ------------------------------------------------------------------------

  /// The primary server URL, else the fallback one.
  static std::optional<std::string> serverUrl() { return resolveServerUrl(); }
  static std::optional<std::string> resolveServerUrl();
  /// base + "/brenvold/api/v1" + path (a "/" put in front of a path without one), parsed
  /// strictly. `serverUrl`, when given, replaces the session's server URL.
  static std::optional<platform::URLComponents> endpointUrl(const std::string& path,
                                                            const std::optional<std::string>& serverUrl = std::nullopt);
  /// "lang_REGION"; without region "en_US" for "en", "de_DE" for "de", else no value.
  static std::optional<std::string> currentLocale();

  // --- Dates ---------------------------------------------------------------------------------

  static constexpr const char* kDateFormat = "yyyy-MM-dd'T'HH:mm:ss.SSSZ";
  /// A new formatter with that pattern (POSIX locale, Gregorian calendar, the current zone).
  static platform::DateFormatter initDateFormatter();
  /// Formats with one shared formatter, created once; no value for no date.
  static std::optional<std::string> format(const std::optional<platform::Clock::Wall>& date);

  // --- Logging -------------------------------------------------------------------------------

  static void log(const platform::URLRequest& request);
  static void log(const std::optional<platform::HTTPURLResponse>& response, const std::optional<platform::Data>& data,
                  const std::optional<platform::URLRequest>& request, const platform::Error* error);
  /// A JSON object pretty-printed; no value for anything else.
  static std::optional<std::string> prettyPrint(const platform::Data& jsonData);

  // --- Decoders ------------------------------------------------------------------------------

  template <class T>
  static Decoded<std::vector<T>> deserializeResponseResults(Body data) {
    return brenvoldkit::deserializeResponseResults<T>(data);
  }
  template <class T>
  static Decoded<T> deserializeResponseResult(Body data) {
    return brenvoldkit::deserializeResponseResult<T>(data);
  }
  template <class T>
  static Result<Wrapper<T>> deserializeWrappedResponseResults(Body data) {
    return brenvoldkit::deserializeWrappedResponseResults<T>(data);
  }
  template <class T>
  static Decoded<T> deserializeResponse(Body data) {
    return brenvoldkit::deserializeResponse<T>(data);
  }

  /// A record as a JSON object; no value when it encodes to anything else or cannot be written.
  template <class T>
  static std::optional<platform::Json> dictionaryRepresentation(const T& entity) {
    auto json = platform::encodeJson(entity);
    if (!json.is_object() || !platform::isValidJson(json)) return std::nullopt;
    return json;
  }

  // --- Request verbs -------------------------------------------------------------------------
  // Each reads the registered dependencies once; the answer is read as AnswerOutcome.h says.

  /// GET; the body is a JSON list of T (no envelope).
  template <class T>
  static void getListFromEndpoint(const std::string& endpoint, Completion<std::vector<T>> completion) {
    auto dependencies = RequestDependencies::read();
    if (auto url = urlForEndpoint(dependencies, endpoint, completion)) {
      send(dependencies, {.url = *url, .bounds = kListAnswer}, &deserializeResponse<std::vector<T>>,
           std::move(completion));
    }
  }
  /// GET; the body is T itself.
  template <class T>
  static void getFromUrl(const platform::URL& url, Completion<T> completion) {
    send(RequestDependencies::read(), {.url = url}, &deserializeResponse<T>, std::move(completion));
  }
  /// GET; the first result of the envelope.
  template <class T>
  static void getResultFromEndpoint(const std::string& endpoint, Completion<T> completion) {
    auto dependencies = RequestDependencies::read();
    if (auto url = urlForEndpoint(dependencies, endpoint, completion)) {
      send(dependencies, {.url = *url}, &deserializeResponseResult<T>, std::move(completion));
    }
  }
  template <class T>
  static void getResultFromUrl(const platform::URL& url, Completion<T> completion) {
    send(RequestDependencies::read(), {.url = url}, &deserializeResponseResult<T>, std::move(completion));
  }
  /// GET of endpoint + "/" + uuid (the uuid as one path segment).
  template <class T>
  static void getEntityResult(const std::string& endpoint, const std::string& uuid, Completion<T> completion) {
    auto dependencies = RequestDependencies::read();
    if (auto url = urlForEndpoint(dependencies, endpoint, completion, uuid)) {
      send(dependencies, {.url = *url}, &deserializeResponseResult<T>, std::move(completion));
    }
  }

  /// POST; the first result of the envelope.
  template <class T>
  static void postToEndpoint(const T& entity, const std::string& endpoint, Completion<T> completion) {
    postToEndpointWrapped<T>(entity, endpoint, [completion = std::move(completion)](Result<Wrapper<T>> result) {
      if (!result) return completion(result.error());
      auto& results = result.value().results;
      if (!results || results->empty()) return completion(ApiError::noResultReceived());
      completion(std::move(results->front()));
    });
  }
  /// POST; the whole envelope.
  template <class T>
  static void postToEndpointWrapped(const T& entity, const std::string& endpoint, Completion<Wrapper<T>> completion) {
    auto dependencies = RequestDependencies::read();
    if (auto url = urlForEndpoint(dependencies, endpoint, completion)) {
      upload(dependencies, *url, "POST", entity, &deserializeWrappedResponseResults<T>, std::move(completion));
    }
  }
  template <class T>
  static void postToUrlWrapped(const T& entity, const platform::URL& url, Completion<Wrapper<T>> completion) {
    upload(RequestDependencies::read(), url, "POST", entity, &deserializeWrappedResponseResults<T>,
           std::move(completion));
  }

  /// PUT of endpoint + "/" + uuid; the first result of the envelope. ApiErrors of the decoder
  /// reach the completion as they are.
  template <class T>
  static void putToEndpoint(const T& entity, const std::string& endpoint, const std::string& uuid,
                            Completion<T> completion) {
    auto dependencies = RequestDependencies::read();
    if (auto url = urlForEndpoint(dependencies, endpoint, completion, uuid)) {
      upload(dependencies, *url, "PUT", entity, &deserializeResponseResult<T>, std::move(completion),
             DecoderFailure::passedOn);
    }
  }
  template <class T>
  static void putToUrl(const T& entity, const platform::URL& url, Completion<T> completion) {
    upload(RequestDependencies::read(), url, "PUT", entity, &deserializeResponseResult<T>, std::move(completion),
           DecoderFailure::passedOn);
  }

  /// DELETE; the first result of an envelope of texts.
  static void deleteAtEndpoint(const std::string& endpoint, Completion<std::string> completion);
  static void deleteAtEndpointWithUuid(const std::string& endpoint, const std::string& uuid,
                                       Completion<std::string> completion);
  static void deleteAtUrl(const platform::URL& url, Completion<std::string> completion);

  // --- List requests -------------------------------------------------------------------------

  /// The query items of a list GET: "locale" (an empty text too), then "filter".
  static std::vector<platform::URLQueryItem> listQueryItems(const std::shared_ptr<Filter>& filter,
                                                            const std::optional<std::string>& locale);

  /// GET with "locale" and "filter"; the envelope's results, an empty list without "results".
  /// With `answerQueue`, the answer is read and the completion called there (OutgoingRequest).
  /// Returns the request's task (nullptr when none was sent), which the caller may cancel.
  template <class T>
  static std::shared_ptr<platform::URLSessionTask> getResults(const std::string& endpoint,
                                                              const std::shared_ptr<Filter>& filter,
                                                              const std::optional<std::string>& locale,
                                                              Completion<std::vector<T>> completion,
                                                              platform::DispatchQueue* answerQueue = nullptr) {
    return getResultsWrapped<T>(
        endpoint, filter, locale,
        [completion = std::move(completion)](Result<Wrapper<T>> result) {
          if (!result) return completion(result.error());
          completion(std::move(result.value().results).value_or(std::vector<T>{}));
        },
        answerQueue);
  }
  template <class T>
  static std::shared_ptr<platform::URLSessionTask> getResultsWrapped(const std::string& endpoint,
                                                                     const std::shared_ptr<Filter>& filter,
                                                                     const std::optional<std::string>& locale,
                                                                     Completion<Wrapper<T>> completion,
                                                                     platform::DispatchQueue* answerQueue = nullptr) {
    auto dependencies = RequestDependencies::read();
    auto components = endpointUrlOn(dependencies.serverUrl, endpoint);
    if (!components) {
      completion(ApiError::invalidEndpoint(endpoint));
      return nullptr;
    }
    return getResultsFromUrl<T>(dependencies, *components, filter, locale, std::move(completion), answerQueue);
  }
  /// Components that give no URL once the items are added: invalidEndpoint with their path.
  template <class T>
  static void getResultsFromUrl(const platform::URLComponents& components, const std::shared_ptr<Filter>& filter,
                                const std::optional<std::string>& locale, Completion<Wrapper<T>> completion) {
    getResultsFromUrl<T>(RequestDependencies::read(), components, filter, locale, std::move(completion));
  }

  // --- Invitations (the older request path) --------------------------------------------------

  void update(const std::shared_ptr<InvitationUpdateRequest>& invitation);
  void get(const std::shared_ptr<InvitationGetRequest>& invitation);

 private:
  /// base + "/brenvold/api/v1" + path, as `endpointUrl` joins them; no value without a base.
  static std::optional<platform::URLComponents> endpointUrlOn(const std::optional<std::string>& base,
                                                              const std::string& path);
  static std::optional<platform::URL> endpointRequestUrl(const RequestDependencies& dependencies,
                                                         const std::string& endpoint, const std::string* uuid);
  static std::optional<platform::Data> encodedBody(const platform::Json& json);
  static void deleteAt(const RequestDependencies& dependencies, const platform::URL& url,
                       Completion<std::string> completion);

  /// The endpoint's URL; completes with invalidEndpoint (the endpoint as given) when there is none.
  template <class C>
  static std::optional<platform::URL> urlForEndpoint(const RequestDependencies& dependencies,
                                                     const std::string& endpoint, C& completion,
                                                     const std::optional<std::string>& uuid = std::nullopt) {
    auto url = endpointRequestUrl(dependencies, endpoint, uuid ? &*uuid : nullptr);
    if (!url) completion(ApiError::invalidEndpoint(endpoint));
    return url;
  }

  template <class Decode, class T>
  static std::shared_ptr<platform::URLSessionTask> send(const RequestDependencies& dependencies,
                                                        OutgoingRequest request, Decode decode,
                                                        Completion<T> completion,
                                                        DecoderFailure rule = DecoderFailure::wrapped) {
    return sendRequest(dependencies, std::move(request), answering(decode, std::move(completion), rule));
  }

  /// Sends the entity's JSON; a record without JSON form completes with serializationError.
  template <class Entity, class Decode, class T>
  static void upload(const RequestDependencies& dependencies, const platform::URL& url, const char* method,
                     const Entity& entity, Decode decode, Completion<T> completion,
                     DecoderFailure rule = DecoderFailure::wrapped) {
    auto body = encodedBody(platform::encodeJson(entity));
    if (!body) {
      return completion(ApiError::serializationError(JsonCodingError::encoding("the record has no JSON form")));
    }
    send(dependencies, {.url = url, .method = method, .upload = std::move(body)}, decode, std::move(completion), rule);
  }

  template <class T>
  static std::shared_ptr<platform::URLSessionTask> getResultsFromUrl(const RequestDependencies& dependencies,
                                                                     platform::URLComponents components,
                                                                     const std::shared_ptr<Filter>& filter,
                                                                     const std::optional<std::string>& locale,
                                                                     Completion<Wrapper<T>> completion,
                                                                     platform::DispatchQueue* answerQueue = nullptr) {
    components.appendQueryItems(listQueryItems(filter, locale));
    auto url = components.url();
    if (!url) {
      completion(ApiError::invalidEndpoint(components.path()));
      return nullptr;
    }
    return send(dependencies, {.url = *url, .bounds = kListAnswer, .answerQueue = answerQueue},
                &deserializeWrappedResponseResults<T>, std::move(completion));
  }
};

}  // namespace brenvoldkit
