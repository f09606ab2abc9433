// SPDX-License-Identifier: Apache-2.0
#include "kit/core/BrenvoldApi.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/foundation/Locale.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/LogRedaction.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/TimeZone.h"

namespace brenvoldkit {

using platform::Data;
using platform::HTTPURLResponse;
using platform::Json;
using platform::URL;
using platform::URLRequest;

// --- Dependencies slot ---------------------------------------------------------------------------

namespace {
// Holds the process-wide dependencies and supplies the steps requests share: finding the server,
// building an address, making the locale and filter query items, encoding a body, sending a
// DELETE, and logging what goes out and comes back. setupBrenvoldApi() must run first, because the
// lookups go through registeredDependencies(), which aborts while the slot is empty. A DELETE
// reads the server address and session once into a RequestDependencies and hands that along, so a
// registration made meanwhile does not split it between two servers. The slot is guarded by a
// mutex.
std::mutex& slotMutex() {
  static std::mutex mutex;
  return mutex;
}
// Built on first use, so a setup call made during another file's static initialisation finds it
// ready. It returns a bare reference, so callers hold slotMutex() while they use it.
std::shared_ptr<BrenvoldApiDependencies>& slot() {
  static std::shared_ptr<BrenvoldApiDependencies> registered;
  return registered;
}
}  // namespace

void setupBrenvoldApi(std::shared_ptr<BrenvoldApiDependencies> dependencies) {
  std::lock_guard lock(slotMutex());
  slot() = std::move(dependencies);
}

std::shared_ptr<BrenvoldApiDependencies> registeredDependencies() {
  std::shared_ptr<BrenvoldApiDependencies> dependencies;
  {
    // The lock covers only the copying of the pointer. The copy keeps these dependencies alive
    // even if another thread registers new ones right after.
    std::lock_guard lock(slotMutex());
    dependencies = slot();
  }
  if (!dependencies) {
    std::fputs("BrenvoldKit: setupBrenvoldApi must be called before the first request\n", stderr);
    // Ending the process here means the result is never null, and callers use it without a check.
    std::abort();
  }
  return dependencies;
}

RequestDependencies RequestDependencies::read(Server server) {
  auto dependencies = registeredDependencies();
  auto url = dependencies->primaryServerUrl();
  // The fallback is asked only when the primary has no address and the caller allows it; otherwise
  // the address stays absent and endpointUrlOn() gives no value for it.
  if (!url && server == Server::primaryElseFallback) url = dependencies->fallbackServerUrl();
  return {std::move(url), dependencies->urlSession()};
}

// --- Server address ------------------------------------------------------------------------------

std::optional<std::string> BrenvoldApi::resolveServerUrl() {
  auto dependencies = registeredDependencies();
  if (auto primary = dependencies->primaryServerUrl()) return primary;
  return dependencies->fallbackServerUrl();
}

std::optional<platform::URLComponents> BrenvoldApi::endpointUrl(const std::string& path,
                                                                const std::optional<std::string>& serverUrl) {
  // Only an absent server leads to the lookup; an empty string counts as given and is used as it
  // is.
  return endpointUrlOn(serverUrl ? serverUrl : resolveServerUrl(), path);
}

std::optional<platform::URLComponents> BrenvoldApi::endpointUrlOn(const std::optional<std::string>& base,
                                                                  const std::string& path) {
  if (!base) return std::nullopt;
  std::string text = *base + kApiPrefix;
  // Adds the slash a path lacks, so "vpp/tokens" and "/vpp/tokens" give the same address. An empty
  // path gives an address ending in a slash.
  if (path.empty() || path.front() != '/') text += '/';
  text += path;
  return platform::URLComponents::fromString(text);
}

std::optional<URL> BrenvoldApi::endpointRequestUrl(const RequestDependencies& dependencies, const std::string& endpoint,
                                                   const std::string* uuid) {
  std::string path = endpoint;
  // Only the uuid is percent-encoded; the endpoint is joined as it stands and must already be fit
  // for a URL. A null uuid adds nothing, an empty one leaves a trailing slash.
  if (uuid) path += "/" + platform::percentEncodePathSegment(*uuid);
  auto components = endpointUrlOn(dependencies.serverUrl, path);
  if (!components) return std::nullopt;
  return components->url();
}

std::optional<std::string> BrenvoldApi::currentLocale() {
  auto locale = platform::Locale::current();
  auto language = locale.languageCode();
  if (!language) return std::nullopt;
  if (auto region = locale.regionCode()) return *language + "_" + *region;
  // Without a region only English and German get a default: "en" becomes "en_US", while "fr" gives
  // no value.
  if (*language == "en") return std::string("en_US");
  if (*language == "de") return std::string("de_DE");
  return std::nullopt;
}

// --- Dates ---------------------------------------------------------------------------------------

platform::DateFormatter BrenvoldApi::initDateFormatter() {
  // The POSIX locale keeps the user's regional settings from altering the fixed format.
  return platform::DateFormatter(kDateFormat, platform::Locale::posix(), platform::TimeZone::current());
}

std::optional<std::string> BrenvoldApi::format(const std::optional<platform::Clock::Wall>& date) {
  if (!date) return std::nullopt;
  static const platform::DateFormatter shared = initDateFormatter();  // created once; calls are serialised
  return shared.stringFromDate(*date);
}

// --- Logging -------------------------------------------------------------------------------------

namespace {

// A view into the bytes, not a copy: `data` must outlive the result.
std::string_view textOf(const Data& data) { return {reinterpret_cast<const char*>(data.data()), data.size()}; }

/// The body as it may be logged (secrets masked; an object indented), or no value for a body that
/// is no UTF-8 text.
std::optional<std::string> loggableBody(const Data& data) {
  const std::string_view text = textOf(data);
  if (!platform::isUtf8Text(text)) return std::nullopt;
  // The first character after white space decides the layout: a body starting with '{' is written
  // with an indent of 2, while an array or a blank text passes -1.
  const auto first = text.find_first_not_of(" \t\r\n");
  const bool object = first != std::string_view::npos && text[first] == '{';
  return platform::LogRedaction::redactJsonBody(text, object ? 2 : -1);
}

std::string quoted(const std::string& method, const std::string& url) { return method + " '" + url + "'"; }

}  // namespace

std::optional<std::string> BrenvoldApi::prettyPrint(const Data& jsonData) {
  // No value for a text refused as too costly either, as for one that is no JSON.
  auto parsed = platform::parseJson(textOf(jsonData));
  // Valid JSON that is no object, such as [1], gives no value as well.
  if (!parsed || !parsed.value().is_object()) return std::nullopt;
  return platform::writeJson(parsed.value(), {.pretty = true});
}

void BrenvoldApi::log(const URLRequest& request) {
  // The closure captures the request by reference, so it must run before log() returns.
  platform::Log::debug("", [&] {
    std::string head = "Sending request " + quoted(request.httpMethod(), request.url().absoluteString());
    if (!request.httpBody()) return head;
    if (auto body = loggableBody(*request.httpBody())) return head + " with body\n" + *body;
    return head + " with non-readable body";
  });
}

void BrenvoldApi::log(const std::optional<HTTPURLResponse>& response, const std::optional<Data>& data,
                      const std::optional<URLRequest>& request, const platform::Error* error) {
  // Without a request both helpers give empty text, so a response can still be logged.
  auto method = [&] { return request ? request->httpMethod() : std::string(); };
  auto url = [&] { return request ? request->url().absoluteString() : std::string(); };
  // At most one error line is written, and a transport error comes before the status: 399 logs
  // none, 400 does. The debug line below follows in either case.
  if (error) {
    platform::Log::error("", "ERROR: Sending request " + quoted(method(), url()) + " failed with error " +
                                 error->localizedDescription());
  } else if (response && response->statusCode() > 399) {
    platform::Log::error("", "FAILED: Sending request " + quoted(method(), url()) + " failed with status code " +
                                 std::to_string(response->statusCode()));
  }
  platform::Log::debug("", [&] {
    if (!response) return "Request " + quoted(method(), url()) + " received unknown response";
    std::string head = "Request " + quoted(method(), url()) + " received response with status code " +
                       std::to_string(response->statusCode());
    if (!data) return head + " and no body";
    if (auto body = loggableBody(*data)) return head + " and body\n" + *body;
    return head + " and non-readable body";
  });
}

std::optional<Data> BrenvoldApi::encodedBody(const Json& json) {
  // Fragments are allowed so that a bare string or number can be a body, not only an object or
  // array.
  auto text = platform::writeJson(json, {.allowFragments = true});
  if (!text) return std::nullopt;
  return platform::dataFromString(*text);
}

// --- DELETE and list query -----------------------------------------------------------------------

void BrenvoldApi::deleteAtEndpoint(const std::string& endpoint, Completion<std::string> completion) {
  auto dependencies = RequestDependencies::read();
  // The completion is moved only once there is an address, since the DELETE still needs it; with
  // no address nothing is sent.
  if (auto url = urlForEndpoint(dependencies, endpoint, completion))
    deleteAt(dependencies, *url, std::move(completion));
}

void BrenvoldApi::deleteAtEndpointWithUuid(const std::string& endpoint, const std::string& uuid,
                                           Completion<std::string> completion) {
  auto dependencies = RequestDependencies::read();
  if (auto url = urlForEndpoint(dependencies, endpoint, completion, uuid)) {
    deleteAt(dependencies, *url, std::move(completion));
  }
}

void BrenvoldApi::deleteAtUrl(const URL& url, Completion<std::string> completion) {
  deleteAt(RequestDependencies::read(), url, std::move(completion));
}

void BrenvoldApi::deleteAt(const RequestDependencies& dependencies, const URL& url,
                           Completion<std::string> completion) {
  // The three public DELETE calls all end here; the request has no body, and its answer is decoded
  // as a string.
  send(dependencies, {.url = url, .method = "DELETE"}, &deserializeResponseResult<std::string>, std::move(completion));
}

std::vector<platform::URLQueryItem> BrenvoldApi::listQueryItems(const std::shared_ptr<Filter>& filter,
                                                                const std::optional<std::string>& locale) {
  std::vector<platform::URLQueryItem> items;
  if (locale) items.push_back({"locale", *locale});
  if (filter) {
    // A filter without a query value adds no item rather than an empty one. With a locale and a
    // filter the locale comes first; with neither the list is empty.
    if (auto value = filter->queryValue()) items.push_back({"filter", *value});
  }
  return items;
}

}  // namespace brenvoldkit
