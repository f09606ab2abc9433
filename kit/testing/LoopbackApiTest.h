// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <utility>

#include "kit/testing/FakeDependencies.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/URLSession.h"
#include "platform/foundation/URLSessionConfiguration.h"
#include "platform/testing/CompletionWaiter.h"
#include "platform/testing/FakeHttpServer.h"

namespace brenvoldkit::testing {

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
    // A guard against a hang, not a time limit: a long answer under the thread sanitizer on a busy
    // machine takes more than the default.
    platform::testing::CompletionWaiter<T> waiter(platform::Seconds(60));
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
