// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/catalog/ItunesResult.h"
#include "platform/foundation/URLSession.h"

namespace brenvoldkit {

/// Client of the public app-store lookup service, which answers for bundle ids with store
/// entries and their artwork. The service is a third party: requests go out on a plain session
/// without the device headers and without cookies, never on the session of the dependencies.
class ItunesSearchApi {
 public:
  using Completion = std::function<void(std::vector<ItunesResult>)>;

  /// Info-dictionary key of the main bundle that sets the lookup endpoint.
  static constexpr const char* kLookupUrlInfoKey = "AppStoreLookupURL";
  /// The endpoint when the bundle sets none; a deployment sets the service's address.
  static constexpr const char* kDefaultLookupBase = "https://appstore-lookup.invalid/lookup";

  /// The endpoint set in the main bundle, else the default.
  ItunesSearchApi();
  /// `session` null: the process's plain session.
  explicit ItunesSearchApi(std::string lookupBase, std::shared_ptr<platform::URLSession> session = nullptr);

  const std::string& lookupBase() const { return lookupBase_; }

  /// GET lookupBase + "?bundleId=" + the ids joined with "," (each percent-encoded as a query
  /// value). The completion gets the service's entries in its order, or an empty list on any
  /// failure (no ids, no URL, transport error, status other than 200, a body of another shape).
  /// It is called exactly once: at once on the caller's thread when nothing is sent, otherwise on
  /// the session's queue.
  void lookup(const std::vector<std::string>& bundleIds, Completion completion) const;

  /// The process-wide plain session (default headers, no cookie store), created on first use.
  static std::shared_ptr<platform::URLSession> plainSession();

 private:
  std::string lookupBase_;
  std::shared_ptr<platform::URLSession> session_;
};

}  // namespace brenvoldkit
