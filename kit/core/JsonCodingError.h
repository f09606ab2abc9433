// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/foundation/JsonCoding.h"

namespace brenvoldkit {

/// A record that could not be read from JSON (or written to it), as an error value.
class JsonCodingError final : public platform::Error {
 public:
  // The numbers are what code() returns, so renumbering changes the codes callers see: 1 for
  // decoding, 2 for encoding.
  enum class Kind { decoding = 1, encoding = 2 };

  // detail is taken by value and moved, so the error owns its text independently of the parse
  // result it came from.
  JsonCodingError(Kind kind, platform::DecodeError detail) : kind_(kind), detail_(std::move(detail)) {}
  static platform::ErrorPtr decoding(platform::DecodeError detail) {
    return std::make_shared<JsonCodingError>(Kind::decoding, std::move(detail));
  }
  // Puts the plain message into a DecodeError, so that detail() and localizedDescription() work
  // alike for both kinds.
  static platform::ErrorPtr encoding(std::string message) {
    return std::make_shared<JsonCodingError>(Kind::encoding, platform::DecodeError{"", std::move(message)});
  }

  Kind kind() const { return kind_; }
  const platform::DecodeError& detail() const { return detail_; }

  std::string domain() const override { return "brenvoldkit.JsonCodingError"; }
  long code() const override { return static_cast<long>(kind_); }
  std::string localizedDescription() const override;

 private:
  Kind kind_;
  platform::DecodeError detail_;
};

}  // namespace brenvoldkit
