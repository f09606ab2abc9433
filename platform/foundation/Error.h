// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <string>

namespace platform {

/// A platform error: a domain, a code within it and a text for people. Callers that need the
/// concrete kind look in with dynamic_cast.
class Error {
 public:
  virtual ~Error() = default;
  virtual std::string domain() const = 0;
  virtual long code() const = 0;
  virtual std::string localizedDescription() const = 0;
};

using ErrorPtr = std::shared_ptr<const Error>;

}  // namespace platform
