// SPDX-License-Identifier: Apache-2.0
#pragma once

// Stand-ins for what the application answers to the kit, and small helpers of the kit's tests.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <utility>

#include "kit/core/APIRequest.h"
#include "kit/core/ApiError.h"
#include "kit/core/BrenvoldApiDependencies.h"
#include "kit/core/HTTPStatusError.h"
#include "kit/core/JsonCodingError.h"
#include "platform/foundation/JsonCoding.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NetworkError.h"
#include "platform/foundation/URLSession.h"
#include "platform/foundation/URLSessionConfiguration.h"
#include "platform/testing/CompletionWaiter.h"
#include "platform/testing/FakeHttpServer.h"

namespace brenvoldkit::testing {

/// What an older-path request reported to its delegate.
struct RequestOutcome {
  bool success = false;
  platform::Json result;
  platform::ErrorPtr error;
  std::optional<std::string> message;
  const APIRequest* request = nullptr;  // identity only: a strong reference would be a cycle
  int calls = 0;
};

/// A delegate of the older request path that records each report.
class RecordingRequestDelegate final : public APIRequestDelegate {
 public:
  RequestOutcome outcome;
  void didSucceed(const std::shared_ptr<APIRequest>& request, const platform::Json& result) override {
    ++outcome.calls;
    outcome.success = true;
    outcome.result = result;
    outcome.request = request.get();
  }
  void didFail(const std::shared_ptr<APIRequest>& request, const platform::ErrorPtr& error,
               const std::optional<std::string>& message) override {
    ++outcome.calls;
    outcome.error = error;
    outcome.message = message;
    outcome.request = request.get();
  }
};

/// The application's dependencies object, with answers the test sets.
class FakeDependencies final : public BrenvoldApiDependencies {
 public:
  platform::Seconds timeout{60};
  std::optional<std::string> primary;
  std::optional<std::string> fallback;
  std::shared_ptr<platform::URLSession> session;
  /// Device headers the hook adds to older-path requests (as the application does for its server).
  std::optional<std::string> deviceKey;
  mutable std::atomic<int> prepareCalls{0};

  platform::Seconds requestTimeout() const override { return timeout; }
  std::optional<std::string> primaryServerUrl() const override { return primary; }
  void prepare(platform::URLRequest& request) const override {
    ++prepareCalls;
    if (deviceKey) request.setValue(*deviceKey, "Brenvold-Device-Key");
    request.setValue("Brenvold/1.0", "User-Agent");
    request.setValue("application/json; charset=utf-8", "Accept");
  }
  std::shared_ptr<platform::URLSession> urlSession() const override { return session; }
  std::optional<std::string> fallbackServerUrl() const override { return fallback; }
};

/// A record of the tests.
struct Item {
  std::string name;
  std::optional<double> weight;

  static platform::DecodeResult<Item> fromJson(const platform::Json& json, const std::string& path) {
    Item item;
    platform::JsonObjectReader r(json, path);
    r.required("name", item.name).optional("weight", item.weight);
    return r.finish(std::move(item));
  }
  platform::Json toJson() const { return platform::JsonObjectWriter().set("name", name).set("weight", weight).take(); }
};

inline std::string kindName(ApiError::Kind kind) {
  switch (kind) {
    case ApiError::Kind::serializationError: return "serializationError";
    case ApiError::Kind::deserializationError: return "deserializationError";
    case ApiError::Kind::invalidEndpoint: return "invalidEndpoint";
    case ApiError::Kind::connectionError: return "connectionError";
    case ApiError::Kind::updateWithoutUuid: return "updateWithoutUuid";
    case ApiError::Kind::noDataReceived: return "noDataReceived";
    case ApiError::Kind::noResultReceived: return "noResultReceived";
    case ApiError::Kind::brenvoldException: return "brenvoldException";
  }
  return "?";
}

/// A failure in one comparable word: "deserializationError(noResultReceived)", "invalidEndpoint(/x)".
inline std::string describe(const ApiError& error) {
  std::string out = kindName(error.kind());
  if (error.kind() == ApiError::Kind::invalidEndpoint) return out + "(" + error.path() + ")";
  const auto& payload = error.error();
  if (!payload) {
    bool carries = error.kind() == ApiError::Kind::serializationError ||
                   error.kind() == ApiError::Kind::deserializationError || error.kind() == ApiError::Kind::connectionError;
    return carries ? out + "()" : out;
  }
  if (auto api = std::dynamic_pointer_cast<const ApiError>(payload)) return out + "(" + describe(*api) + ")";
  if (std::dynamic_pointer_cast<const JsonCodingError>(payload)) return out + "(coding)";
  if (auto status = std::dynamic_pointer_cast<const HTTPStatusError>(payload)) {
    return out + "(status " + std::to_string(status->statusCode()) + ")";
  }
  if (std::dynamic_pointer_cast<const platform::NetworkError>(payload)) return out + "(network)";
  return out + "(?)";
}

/// Kit facades against a loopback server: dependencies registered for the test that point at
/// `server`, on a real URL session with its own queue; the log is muted meanwhile.
class LoopbackApiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousSink_ = platform::Log::setSink([](const platform::LogRecord&) {});
    dependencies->primary = server.baseUrl();
    dependencies->session = platform::URLSession::create(sessionConfiguration());
    setupBrenvoldApi(dependencies);
  }
  void TearDown() override {
    // No completion may run into a finished test, and nothing registered may point at the server.
    dependencies->session->invalidateAndCancel();
    dependencies->session.reset();
    setupBrenvoldApi(nullptr);
    server.stop();
    platform::Log::setSink(previousSink_);
  }

  /// The session's configuration: the default one unless the test needs other headers or storage.
  virtual platform::URLSessionConfiguration sessionConfiguration() const { return {}; }

  /// Starts a request with a completion taking a `T` and gives the one value it receives. Without a
  /// completion the test fails and stops here.
  template <class T, class Start>
  T await(Start&& start) {
    platform::testing::CompletionWaiter<T> waiter;
    std::function<void(T)> callback = waiter.callback();
    if (completesOffTestThread) {
      callback = [callback, testThread = std::this_thread::get_id()](T value) {
        EXPECT_NE(std::this_thread::get_id(), testThread);  // on the session's queue
        callback(std::move(value));
      };
    }
    std::forward<Start>(start)(callback);
    auto values = waiter.wait();
    if (!values) throw std::runtime_error("no completion");
    return std::get<0>(std::move(*values));
  }

  /// Also expect every completion of `await` on another thread than the test's.
  bool completesOffTestThread = false;
  platform::testing::FakeHttpServer server;
  std::shared_ptr<FakeDependencies> dependencies = std::make_shared<FakeDependencies>();

 private:
  platform::Log::Sink previousSink_;
};

}  // namespace brenvoldkit::testing
