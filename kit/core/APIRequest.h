// SPDX-License-Identifier: Apache-2.0
#pragma once

// The older, delegate-based request path: a request object builds its own URL, the helper loads
// it and hands the whole answer back to the request, which reports to its delegate. Events and
// reports run on the queue (run loop) of the thread that sent the request.

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/core/Result.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/HTTPURLResponse.h"
#include "platform/foundation/JsonCoding.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/URLConnection.h"
#include "platform/foundation/URLRequest.h"

namespace brenvoldkit {

enum class BVHttpMethod { get, post, put, patch, delete_ };

struct BVHttpHeader {
  std::optional<std::string> name;
  std::optional<std::string> value;
};

class APIRequest;

/// Told the outcome of a request; gets the very request object that was sent.
class APIRequestDelegate {
 public:
  virtual ~APIRequestDelegate() = default;
  /// `result`: the answer's JSON object.
  virtual void didSucceed(const std::shared_ptr<APIRequest>& request, const platform::Json& result) = 0;
  virtual void didFail(const std::shared_ptr<APIRequest>& request, const platform::ErrorPtr& error,
                       const std::optional<std::string>& message) = 0;
};

class APIRequest : public std::enable_shared_from_this<APIRequest> {
 public:
  virtual ~APIRequest() = default;

  /// Held strongly; the sender breaks the cycle by dropping the request once told.
  std::shared_ptr<APIRequestDelegate> delegate;
  std::string hostURL;
  std::optional<platform::Data> httpBody;
  std::optional<std::vector<BVHttpHeader>> httpHeaders;
  std::string apiEndpoint;
  BVHttpMethod httpMethod = BVHttpMethod::get;

  virtual Result<platform::URL, platform::ErrorPtr> getURL() const = 0;
  /// The end of the load: the bytes (present, possibly empty, after any load), the last response
  /// and the transport error. Reports to the delegate exactly once.
  virtual void handleResponse(const std::optional<platform::Data>& data,
                              const std::optional<platform::HTTPURLResponse>& response,
                              const platform::ErrorPtr& error) = 0;

  /// URL, reload-ignoring-cache with the dependencies' timeout, method, body, the dependencies'
  /// hook, then the request's own headers (added to values already there).
  Result<platform::URLRequest, platform::ErrorPtr> buildUrlRequest() const;

 protected:
  void reportSuccess(const platform::Json& result);
  void reportFailure(const platform::ErrorPtr& error, const std::optional<std::string>& message = std::nullopt);
};

/// Gathers one load's answer and hands it to the request. The connection keeps it alive until the
/// load ends.
class APIHelper final : public platform::URLConnectionDelegate, public std::enable_shared_from_this<APIHelper> {
 public:
  explicit APIHelper(std::shared_ptr<APIRequest> request) : request_(std::move(request)) {}

  /// Builds the request and starts a connection on the current thread's run loop; the error of
  /// `buildUrlRequest()` when that fails.
  platform::ErrorPtr start();

  void didReceiveResponse(platform::URLConnection&, const platform::HTTPURLResponse& response) override {
    response_ = response;
  }
  void didReceiveData(platform::URLConnection&, const platform::Data& bytes) override {
    data_.insert(data_.end(), bytes.begin(), bytes.end());
  }
  void didFinishLoading(platform::URLConnection&) override { request_->handleResponse(data_, response_, nullptr); }
  void didFailWithError(platform::URLConnection&, const platform::NetworkError& error) override {
    request_->handleResponse(data_, response_, std::make_shared<platform::NetworkError>(error));
  }

  /// Sends `request` on a new helper; a request that cannot be built is reported to its delegate
  /// before this returns.
  static void send(const std::shared_ptr<APIRequest>& request);

 private:
  std::shared_ptr<APIRequest> request_;
  platform::Data data_;
  std::optional<platform::HTTPURLResponse> response_;
};

}  // namespace brenvoldkit

template <>
struct platform::RawEnumTable<brenvoldkit::BVHttpMethod> {
  using T = brenvoldkit::BVHttpMethod;
  static constexpr std::array cases{
      std::pair{T::get, std::string_view{"GET"}},        std::pair{T::post, std::string_view{"POST"}},
      std::pair{T::put, std::string_view{"PUT"}},        std::pair{T::patch, std::string_view{"PATCH"}},
      std::pair{T::delete_, std::string_view{"DELETE"}},
  };
};
