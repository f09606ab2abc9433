// SPDX-License-Identifier: Apache-2.0
#pragma once

// The loopback fixture and helpers of the catalogue facades' tests.

#include <gtest/gtest.h>

#include <string>

#include "kit/core/Result.h"
#include "kit/testing/LoopbackApiTest.h"
#include "kit/testing/Outcomes.h"
#include "platform/testing/FakeHttpServer.h"

namespace brenvoldkit::testing {

/// A JSON answer.
inline platform::testing::FakeResponse answer(std::string body, int status = 200) {
  return platform::testing::FakeResponse::json(std::move(body), status);
}

/// The loopback fixture on the application's session as the kit sees it: JSON content headers and
/// the device headers.
class CatalogServerTest : public LoopbackApiTest {
 protected:
  platform::URLSessionConfiguration sessionConfiguration() const override {
    platform::URLSessionConfiguration configuration;
    configuration.httpAdditionalHeaders.setValue("application/json; charset=utf-8", "Content-Type");
    configuration.httpAdditionalHeaders.setValue("application/json; charset=utf-8", "Accept");
    configuration.httpAdditionalHeaders.setValue("device-key-secret", "Brenvold-Device-Key");
    configuration.httpAdditionalHeaders.setValue("device-uuid-1", "Brenvold-Device-Uuid");
    return configuration;
  }
};

}  // namespace brenvoldkit::testing
