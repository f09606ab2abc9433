// SPDX-License-Identifier: Apache-2.0
#pragma once

// The kit's facades against the demo server: a real URL session with its own cookie store, the
// login as the application's older client sends it, and the shipped data to compare with.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "kit/core/BrenvoldApi.h"
#include "kit/testing/FakeDependencies.h"
#include "kit/testing/Outcomes.h"
#include "kit/testing/RecordingRequestDelegate.h"
#include "platform/foundation/HTTPCookieStorage.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/URLSession.h"
#include "platform/testing/CompletionWaiter.h"
#include "tools/demo-server/DemoServer.h"
#include "tools/demo-server/tests/DemoServerFixture.h"

namespace demo::testing {

using brenvoldkit::ApiError;
using brenvoldkit::BrenvoldApi;
using brenvoldkit::Result;

class KitTour : public ::testing::Test {
 protected:
  void SetUp() override {
    previousSink_ = platform::Log::setSink([](const platform::LogRecord&) {});
    server_ = std::make_unique<DemoServer>(DemoServerOptions{}, shippedData());
    ASSERT_TRUE(server_->start());
    useSession({});
  }

  void TearDown() override {
    session_->invalidateAndCancel();
    brenvoldkit::setupBrenvoldApi(nullptr);
    server_->stop();
    platform::Log::setSink(previousSink_);
  }

  /// A new session with the given extra headers (the application's device headers), sharing the
  /// cookie store.
  void useSession(platform::HTTPHeaderFields headers) {
    if (session_) session_->invalidateAndCancel();
    platform::URLSessionConfiguration configuration;
    configuration.httpCookieStorage = &cookies_;
    headers.setValue("application/json; charset=utf-8", "Content-Type");
    headers.setValue("application/json; charset=utf-8", "Accept");
    configuration.httpAdditionalHeaders = std::move(headers);
    configuration.caFile = caFile_;
    session_ = platform::URLSession::create(configuration);
    dependencies_->primary = server_->baseUrl();
    dependencies_->session = session_;
    brenvoldkit::setupBrenvoldApi(dependencies_);
  }

  struct Answer {
    int status = 0;
    std::string body;
  };

  /// The login of the application's older client; a successful one leaves the session cookie
  /// in the cookie store that the kit's requests use.
  Answer login(const std::string& user, const std::string& password, Json acceptedTerms = nullptr) {
    Json body = {{"userName", user}, {"password", password}, {"orgaName", "demo-school"}};
    if (!acceptedTerms.is_null()) body["acceptedTerms"] = std::move(acceptedTerms);
    const std::string text = body.dump();
    auto url = platform::URL::fromString(server_->baseUrl() + "/vizaz/security/rest/auth/login?locale=en_US");
    platform::URLRequest request(*url);
    request.setHttpMethod("POST");
    platform::testing::CompletionWaiter<std::optional<platform::Data>, std::optional<platform::HTTPURLResponse>,
                                        std::optional<platform::NetworkError>>
        waiter;
    session_->uploadTask(request, platform::Data(text.begin(), text.end()), waiter.callback())->resume();
    Answer answer;
    if (auto values = waiter.wait()) {
      const auto& [data, response, error] = *values;
      if (response) answer.status = response->statusCode();
      if (data) answer.body.assign(data->begin(), data->end());
    }
    return answer;
  }

  void loginAsTeacher() { ASSERT_EQ(login("tara.teacher", "demo-tara-2024").status, 200); }

  /// Starts a request and waits for its one completion.
  template <class T>
  std::optional<T> call(const std::function<void(std::function<void(T)>)>& start) {
    platform::testing::CompletionWaiter<T> waiter;
    start(waiter.callback());
    auto values = waiter.wait();
    if (!values) return std::nullopt;
    return std::get<0>(std::move(*values));
  }

  /// The value of a facade that completes with a result; fails the test on a failure.
  template <class T>
  T success(const std::function<void(BrenvoldApi::Completion<T>)>& start) {
    auto result = call<Result<T>>(start);
    if (!result) return T{};
    if (!*result) {
      ADD_FAILURE() << "failed: " << brenvoldkit::testing::describe(result->error());
      return T{};
    }
    return std::move(*result).value();
  }

  /// "success" or the failure in one word, as the kit's tests write it.
  template <class T>
  std::string outcome(const std::function<void(BrenvoldApi::Completion<T>)>& start) {
    auto result = call<Result<T>>(start);
    if (!result) return "no completion";
    return *result ? "success" : brenvoldkit::testing::describe(result->error());
  }

  /// The shipped record of a collection with the given uuid (at a JSON pointer).
  const Json& expected(const std::string& collection, const std::string& uuid, const std::string& pointer = "/uuid") {
    const Json* record = data_.find(collection, uuid, pointer);
    EXPECT_NE(record, nullptr) << collection << ' ' << uuid;
    static const Json none;
    return record ? *record : none;
  }

  DemoData data_ = shippedData();
  std::optional<std::string> caFile_;  ///< trusted besides the system's, for a TLS demo server
  std::unique_ptr<DemoServer> server_;
  platform::HTTPCookieStorage cookies_;
  std::shared_ptr<platform::URLSession> session_;
  std::shared_ptr<brenvoldkit::testing::FakeDependencies> dependencies_ =
      std::make_shared<brenvoldkit::testing::FakeDependencies>();
  platform::Log::Sink previousSink_;
};

}  // namespace demo::testing
