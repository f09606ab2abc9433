// SPDX-License-Identifier: Apache-2.0
#pragma once

// A loopback server behind registered dependencies, for the catalogue facades' tests.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "kit/core/Result.h"
#include "kit/core/tests/TestSupport.h"
#include "platform/foundation/URLSession.h"
#include "platform/foundation/URLSessionConfiguration.h"
#include "platform/testing/CompletionWaiter.h"
#include "platform/testing/FakeHttpServer.h"

namespace brenvoldkit::testing {

/// The application's session as the kit sees it: JSON content headers and the device headers.
inline std::shared_ptr<platform::URLSession> applicationSession() {
  platform::URLSessionConfiguration configuration;
  configuration.httpAdditionalHeaders.setValue("application/json; charset=utf-8", "Content-Type");
  configuration.httpAdditionalHeaders.setValue("application/json; charset=utf-8", "Accept");
  configuration.httpAdditionalHeaders.setValue("device-key-secret", "Brenvold-Device-Key");
  configuration.httpAdditionalHeaders.setValue("device-uuid-1", "Brenvold-Device-Uuid");
  return platform::URLSession::create(configuration);
}

/// A JSON answer.
inline platform::testing::FakeResponse answer(std::string body, int status = 200) {
  return platform::testing::FakeResponse::json(std::move(body), status);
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
  std::shared_ptr<FakeDependencies> dependencies_ = std::make_shared<FakeDependencies>();
};

}  // namespace brenvoldkit::testing
