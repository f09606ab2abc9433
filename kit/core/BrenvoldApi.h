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

#include "kit/core/ApiError.h"
#include "kit/core/BrenvoldApiDependencies.h"
#include "kit/core/BrenvoldResponseWrapper.h"
#include "kit/core/Filter.h"
#include "kit/core/HTTPStatusError.h"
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
  static Decoded<std::vector<T>> deserializeResponseResults(Body data) { return brenvoldkit::deserializeResponseResults<T>(data); }
  template <class T>
  static Decoded<T> deserializeResponseResult(Body data) { return brenvoldkit::deserializeResponseResult<T>(data); }
  template <class T>
  static Result<Wrapper<T>> deserializeWrappedResponseResults(Body data) {
    return brenvoldkit::deserializeWrappedResponseResults<T>(data);
  }
  template <class T>
  static Decoded<T> deserializeResponse(Body data) { return brenvoldkit::deserializeResponse<T>(data); }

  /// A record as a JSON object; no value when it encodes to anything else or cannot be written.
  template <class T>
  static std::optional<platform::Json> dictionaryRepresentation(const T& entity) {
    auto json = platform::encodeJson(entity);
    if (!json.is_object() || !platform::isValidJson(json)) return std::nullopt;
    return json;
  }

  // --- Request verbs -------------------------------------------------------------------------

  /// GET; the body is a JSON list of T (no envelope).
  template <class T>
  static void getListFromEndpoint(const std::string& endpoint, Completion<std::vector<T>> completion) {
    if (auto url = urlForEndpoint(endpoint, completion)) getFromUrl<std::vector<T>>(*url, std::move(completion));
  }
  /// GET; the body is T itself.
  template <class T>
  static void getFromUrl(const platform::URL& url, Completion<T> completion) {
    sendData(url, "GET", wrapped<T>(std::move(completion), [](Body body) { return deserializeResponse<T>(body); }));
  }
  /// GET; the first result of the envelope.
  template <class T>
  static void getResultFromEndpoint(const std::string& endpoint, Completion<T> completion) {
    if (auto url = urlForEndpoint(endpoint, completion)) getResultFromUrl<T>(*url, std::move(completion));
  }
  template <class T>
  static void getResultFromUrl(const platform::URL& url, Completion<T> completion) {
    sendData(url, "GET", wrapped<T>(std::move(completion), [](Body body) { return deserializeResponseResult<T>(body); }));
  }
  /// GET of endpoint + "/" + uuid (the uuid as one path segment).
  template <class T>
  static void getEntityResult(const std::string& endpoint, const std::string& uuid, Completion<T> completion) {
    if (auto url = urlForEndpoint(endpoint, completion, uuid)) getResultFromUrl<T>(*url, std::move(completion));
  }

  /// POST; the first result of the envelope.
  template <class T>
  static void postToEndpoint(const T& entity, const std::string& endpoint, Completion<T> completion) {
    postToEndpointWrapped<T>(entity, endpoint, [completion = std::move(completion)](Result<Wrapper<T>> result) {
      if (!result) return completion(Result<T>::failure(result.error()));
      auto& results = result.value().results;
      if (!results || results->empty()) return completion(Result<T>::failure(ApiError::noResultReceived()));
      completion(Result<T>::success(std::move(results->front())));
    });
  }
  /// POST; the whole envelope.
  template <class T>
  static void postToEndpointWrapped(const T& entity, const std::string& endpoint, Completion<Wrapper<T>> completion) {
    if (auto url = urlForEndpoint(endpoint, completion)) postToUrlWrapped<T>(entity, *url, std::move(completion));
  }
  template <class T>
  static void postToUrlWrapped(const T& entity, const platform::URL& url, Completion<Wrapper<T>> completion) {
    auto body = encodeEntity(entity, completion);
    if (!body) return;
    sendUpload(url, "POST", std::move(*body), enveloped<T>(std::move(completion)));
  }

  /// PUT of endpoint + "/" + uuid; the first result of the envelope. ApiErrors of the decoder
  /// reach the completion as they are.
  template <class T>
  static void putToEndpoint(const T& entity, const std::string& endpoint, const std::string& uuid, Completion<T> completion) {
    if (auto url = urlForEndpoint(endpoint, completion, uuid)) putToUrl<T>(entity, *url, std::move(completion));
  }
  template <class T>
  static void putToUrl(const T& entity, const platform::URL& url, Completion<T> completion) {
    auto body = encodeEntity(entity, completion);
    if (!body) return;
    sendUpload(url, "PUT", std::move(*body),
               passedOn<T>(std::move(completion), [](Body b) { return deserializeResponseResult<T>(b); }));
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
  template <class T>
  static void getResults(const std::string& endpoint, const std::shared_ptr<Filter>& filter,
                         const std::optional<std::string>& locale, Completion<std::vector<T>> completion) {
    getResultsWrapped<T>(endpoint, filter, locale, [completion = std::move(completion)](Result<Wrapper<T>> result) {
      if (!result) return completion(Result<std::vector<T>>::failure(result.error()));
      completion(Result<std::vector<T>>::success(std::move(result.value().results).value_or(std::vector<T>{})));
    });
  }
  template <class T>
  static void getResultsWrapped(const std::string& endpoint, const std::shared_ptr<Filter>& filter,
                                const std::optional<std::string>& locale, Completion<Wrapper<T>> completion) {
    auto components = endpointUrl(endpoint);
    if (!components) return completion(Result<Wrapper<T>>::failure(ApiError::invalidEndpoint(endpoint)));
    getResultsFromUrl<T>(*components, filter, locale, std::move(completion));
  }
  /// Components that give no URL once the items are added: invalidEndpoint with their path.
  template <class T>
  static void getResultsFromUrl(platform::URLComponents components, const std::shared_ptr<Filter>& filter,
                                const std::optional<std::string>& locale, Completion<Wrapper<T>> completion) {
    components.appendQueryItems(listQueryItems(filter, locale));
    auto url = components.url();
    if (!url) return completion(Result<Wrapper<T>>::failure(ApiError::invalidEndpoint(components.path())));
    sendData(*url, "GET", enveloped<T>(std::move(completion)));
  }

  // --- Invitations (the older request path) --------------------------------------------------

  void update(const std::shared_ptr<InvitationUpdateRequest>& invitation);
  void get(const std::shared_ptr<InvitationGetRequest>& invitation);

 private:
  using Answer = std::function<void(std::optional<platform::Data>, std::optional<platform::HTTPURLResponse>,
                                    std::optional<platform::NetworkError>)>;

  static void sendData(const platform::URL& url, const char* method, Answer answer);
  static void sendUpload(const platform::URL& url, const char* method, platform::Data body, Answer answer);
  static std::optional<platform::URL> endpointRequestUrl(const std::string& endpoint, const std::string* uuid);
  static std::optional<platform::Data> encodedBody(const platform::Json& json);
  static Body bodyOf(const std::optional<platform::Data>& data);
  static platform::ErrorPtr transportError(const platform::NetworkError& error);
  static std::optional<int> failedStatus(const std::optional<platform::HTTPURLResponse>& response);

  /// The endpoint's URL; completes with invalidEndpoint (the endpoint as given) when there is none.
  template <class C>
  static std::optional<platform::URL> urlForEndpoint(const std::string& endpoint, C& completion,
                                                     const std::optional<std::string>& uuid = std::nullopt) {
    auto url = endpointRequestUrl(endpoint, uuid ? &*uuid : nullptr);
    using R = typename ResultOf<C>::type;
    if (!url) completion(R::failure(ApiError::invalidEndpoint(endpoint)));
    return url;
  }

  template <class C>
  struct ResultOf;
  template <class R>
  struct ResultOf<std::function<void(R)>> {
    using type = R;
  };

  template <class T, class C>
  static std::optional<platform::Data> encodeEntity(const T& entity, C& completion) {
    auto body = encodedBody(platform::encodeJson(entity));
    using R = typename ResultOf<C>::type;
    if (!body) {
      completion(R::failure(
          ApiError::serializationError(JsonCodingError::encoding("the record has no JSON form"))));
    }
    return body;
  }

  /// Decoder failures reach the completion as deserializationError carrying them.
  template <class T, class Decode>
  static Answer wrapped(Completion<T> completion, Decode decode) {
    return [completion = std::move(completion), decode](auto data, auto response, auto error) {
      if (error) return completion(Result<T>::failure(ApiError::connectionError(transportError(*error))));
      auto decoded = decode(bodyOf(data));
      if (!decoded) return completion(Result<T>::failure(ApiError::deserializationError(decoded.error())));
      if (auto status = failedStatus(response)) {
        return completion(Result<T>::failure(ApiError::deserializationError(std::make_shared<HTTPStatusError>(*status))));
      }
      completion(Result<T>::success(std::move(decoded).value()));
    };
  }

  /// ApiErrors of the decoder reach the completion as they are; other failures as
  /// deserializationError carrying them.
  template <class T, class Decode>
  static Answer passedOn(Completion<T> completion, Decode decode) {
    return [completion = std::move(completion), decode](auto data, auto response, auto error) {
      if (error) return completion(Result<T>::failure(ApiError::connectionError(transportError(*error))));
      auto decoded = decode(bodyOf(data));
      if (!decoded) {
        if (auto api = std::dynamic_pointer_cast<const ApiError>(decoded.error())) return completion(Result<T>::failure(*api));
        return completion(Result<T>::failure(ApiError::deserializationError(decoded.error())));
      }
      if (auto status = failedStatus(response)) {
        return completion(Result<T>::failure(ApiError::deserializationError(std::make_shared<HTTPStatusError>(*status))));
      }
      completion(Result<T>::success(std::move(decoded).value()));
    };
  }

  /// The whole envelope (no errors examined).
  template <class T>
  static Answer enveloped(Completion<Wrapper<T>> completion) {
    return [completion = std::move(completion)](auto data, auto response, auto error) {
      if (error) return completion(Result<Wrapper<T>>::failure(ApiError::connectionError(transportError(*error))));
      auto decoded = deserializeWrappedResponseResults<T>(bodyOf(data));
      if (decoded) {
        if (auto status = failedStatus(response)) {
          return completion(Result<Wrapper<T>>::failure(
              ApiError::deserializationError(std::make_shared<HTTPStatusError>(*status))));
        }
      }
      completion(std::move(decoded));
    };
  }
};

}  // namespace brenvoldkit
