// SPDX-License-Identifier: Apache-2.0
#pragma once

// A loopback server behind registered dependencies, for the catalogue facades' tests.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "kit/core/ApiError.h"
#include "kit/core/BrenvoldApiDependencies.h"
#include "kit/core/HTTPStatusError.h"
#include "kit/core/JsonCodingError.h"
#include "kit/core/Result.h"
#include "platform/foundation/NetworkError.h"
#include "platform/foundation/URLSession.h"
#include "platform/foundation/URLSessionConfiguration.h"
#include "platform/testing/CompletionWaiter.h"
#include "platform/testing/FakeHttpServer.h"

namespace brenvoldkit::testing {

class CatalogDependencies final : public BrenvoldApiDependencies {
 public:
  std::optional<std::string> primary;
  std::optional<std::string> fallback;
  std::shared_ptr<platform::URLSession> session;

  platform::Seconds requestTimeout() const override { return platform::Seconds(60); }
  std::optional<std::string> primaryServerUrl() const override { return primary; }
  void prepare(platform::URLRequest&) const override {}
  std::shared_ptr<platform::URLSession> urlSession() const override { return session; }
  std::optional<std::string> fallbackServerUrl() const override { return fallback; }
};

/// The application's session as the kit sees it: JSON content headers and the device headers.
inline std::shared_ptr<platform::URLSession> applicationSession() {
  platform::URLSessionConfiguration configuration;
  configuration.httpAdditionalHeaders.setValue("application/json; charset=utf-8", "Content-Type");
  configuration.httpAdditionalHeaders.setValue("application/json; charset=utf-8", "Accept");
  configuration.httpAdditionalHeaders.setValue("device-key-secret", "Brenvold-Device-Key");
  configuration.httpAdditionalHeaders.setValue("device-uuid-1", "Brenvold-Device-Uuid");
  return platform::URLSession::create(configuration);
}

/// A JSON answer that closes its connection, so that the server stops without waiting for the
/// transport's kept-alive connections to time out.
inline platform::testing::FakeResponse answer(std::string body, int status = 200) {
  auto response = platform::testing::FakeResponse::json(std::move(body), status);
  response.headers.emplace_back("Connection", "close");
  return response;
}

/// A failure in one comparable word: "deserializationError(noResultReceived)", "invalidEndpoint(/x)".
inline std::string describe(const ApiError& error) {
  static const char* const names[] = {"serializationError", "deserializationError", "invalidEndpoint",
                                      "connectionError",    "updateWithoutUuid",    "noDataReceived",
                                      "noResultReceived",   "brenvoldException"};
  std::string out = names[static_cast<int>(error.kind())];
  if (error.kind() == ApiError::Kind::invalidEndpoint) return out + "(" + error.path() + ")";
  const auto& payload = error.error();
  if (!payload) return out;
  if (auto api = std::dynamic_pointer_cast<const ApiError>(payload)) return out + "(" + describe(*api) + ")";
  if (std::dynamic_pointer_cast<const JsonCodingError>(payload)) return out + "(coding)";
  if (auto status = std::dynamic_pointer_cast<const HTTPStatusError>(payload)) {
    return out + "(status " + std::to_string(status->statusCode()) + ")";
  }
  if (std::dynamic_pointer_cast<const platform::NetworkError>(payload)) return out + "(network)";
  return out + "(?)";
}

template <class T>
std::string describe(const Result<T>& result) {
  return result ? "success" : describe(result.error());
}

/// Registers dependencies that point at a fresh loopback server.
class CatalogServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dependencies_->primary = server_.baseUrl();
    dependencies_->session = applicationSession();
    setupBrenvoldApi(dependencies_);
  }
  void TearDown() override {
    // Leave nothing registered that points at the stopped server.
    setupBrenvoldApi(nullptr);
    dependencies_->session.reset();
  }

  /// Waits for the one call of the completion handed out by `waiter`.
  template <class T>
  static Result<T> take(platform::testing::CompletionWaiter<Result<T>>& waiter) {
    auto values = waiter.wait();
    if (!values) return Result<T>::failure(ApiError::noDataReceived());
    return std::get<0>(std::move(*values));
  }

  platform::testing::FakeHttpServer server_;
  std::shared_ptr<CatalogDependencies> dependencies_ = std::make_shared<CatalogDependencies>();
};

}  // namespace brenvoldkit::testing
