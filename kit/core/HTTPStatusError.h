// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

#include "platform/foundation/Error.h"

namespace brenvoldkit {

/// An answer whose HTTP status (400 or more) says the request failed, though its body decoded.
class HTTPStatusError final : public platform::Error {
 public:
  explicit HTTPStatusError(int statusCode) : statusCode_(statusCode) {}

  int statusCode() const { return statusCode_; }
  std::string domain() const override { return "brenvoldkit.HTTPStatusError"; }
  long code() const override { return statusCode_; }
  std::string localizedDescription() const override {
    return "The server answered with status " + std::to_string(statusCode_) + ".";
  }

 private:
  int statusCode_;
};

}  // namespace brenvoldkit
