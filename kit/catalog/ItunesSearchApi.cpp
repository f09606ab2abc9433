// SPDX-License-Identifier: Apache-2.0
#include "kit/catalog/ItunesSearchApi.h"

#include <mutex>
#include <string_view>

#include "kit/core/AnswerBounds.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/URLSessionConfiguration.h"

namespace brenvoldkit {

// Asks a public lookup service for store entries by bundle id and hands them back as a plain list.
// A lookup joins the encoded ids into one GET, sends it on the injected session or else on a
// shared ephemeral one, and decodes the answer. Failures turn into an empty list, so a caller
// can't tell them from an answer without entries.
ItunesSearchApi::ItunesSearchApi()
    : ItunesSearchApi(
          platform::Bundle::main().objectForInfoDictionaryKey(kLookupUrlInfoKey).value_or(kDefaultLookupBase)) {}

ItunesSearchApi::ItunesSearchApi(std::string lookupBase, std::shared_ptr<platform::URLSession> session)
    : lookupBase_(std::move(lookupBase)), session_(std::move(session)) {}

std::shared_ptr<platform::URLSession> ItunesSearchApi::plainSession() {
  static std::once_flag once;
  static std::shared_ptr<platform::URLSession> session;
  // Concurrent first callers wait here until one of them has made the session, so all share the
  // same one.
  std::call_once(once, [] {
    session = platform::URLSession::create(platform::URLSessionConfiguration::ephemeralConfiguration());
  });
  return session;
}

void ItunesSearchApi::lookup(const std::vector<std::string>& bundleIds, Completion completion) const {
  if (bundleIds.empty()) return completion({});
  std::string joined;
  for (const auto& id : bundleIds) {
    if (!joined.empty()) joined += ",";
    joined += platform::percentEncodeQueryValue(id);
  }
  auto url = platform::URL::fromString(lookupBase_ + "?bundleId=" + joined);
  if (!url) return completion({});

  auto session = session_ ? session_ : plainSession();
  // Cache policy and timeout come from the session that will run the request, so an injected
  // session's settings hold here too.
  platform::URLRequest request(*url, session->configuration().requestCachePolicy,
                               session->configuration().timeoutIntervalForRequest);
  boundAnswer(request, kListAnswer);
  auto task =
      session->dataTask(std::move(request), [completion = std::move(completion)](auto data, auto response, auto error) {
        if (error || !data || !response || response->statusCode() != 200) return completion({});
        std::string_view body(reinterpret_cast<const char*>(data->data()), data->size());
        auto wrapper = platform::decodeJsonText<ItunesResultWrapper>(body);
        if (!wrapper || !wrapper.value().results) return completion({});
        completion(std::move(*wrapper.value().results));
      });
  // Nothing is sent before this call, and without it the completion would not run.
  task->resume();
}

}  // namespace brenvoldkit
