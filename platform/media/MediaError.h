// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

#include "platform/foundation/Error.h"

namespace platform::media {

/// A failure of the media layer (an export that could not write its file).
class MediaError final : public Error {
 public:
  static constexpr const char* kDomain = "platform.media";
  enum class Kind { noOutputURL = 1, fileExists = 2, cannotRead = 3, cannotWrite = 4, cancelled = 5 };

  explicit MediaError(Kind kind, std::string detail = {}) : kind_(kind), detail_(std::move(detail)) {}

  Kind kind() const { return kind_; }
  const std::string& detail() const { return detail_; }
  std::string domain() const override { return kDomain; }
  long code() const override { return static_cast<long>(kind_); }
  std::string localizedDescription() const override;

 private:
  Kind kind_;
  std::string detail_;
};

}  // namespace platform::media
