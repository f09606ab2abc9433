// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>

namespace platform {

/// A yes/no setting of the program in the environment: "1" is yes; "0", empty or not set is no.
/// Any other value ("true", "no", "off") is neither: the program refuses it rather than guess.
class EnvironmentFlag {
 public:
  /// What `value` (nullptr: not set) says, nothing when it is none of the words.
  static std::optional<bool> parse(const char* value);
  /// The text that refuses the value of the variable `name`, or nothing when it reads well.
  static std::optional<std::string> refusal(const char* name);
};

}  // namespace platform
