// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <utility>

#include "platform/foundation/Error.h"

namespace brenvold {

/// An error of the SMB check as Samba's client library (or the system under it) reported it.
class SMBError final : public platform::Error {
 public:
  SMBError(long code, std::string description) : code_(code), description_(std::move(description)) {}
  std::string domain() const override { return "SMB"; }
  long code() const override { return code_; }
  std::string localizedDescription() const override { return description_; }

 private:
  long code_;
  std::string description_;
};

}  // namespace brenvold
