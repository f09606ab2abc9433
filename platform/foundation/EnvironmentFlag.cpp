// SPDX-License-Identifier: Apache-2.0
#include "platform/foundation/EnvironmentFlag.h"

#include <cstdlib>
#include <string_view>

#include "platform/foundation/TerminalText.h"

namespace platform {

// Reads yes-or-no settings strictly: unset, empty and "0" mean no, "1" means yes, and other text
// has no value, which `refusal` turns into a message.
std::optional<bool> EnvironmentFlag::parse(const char* value) {
  const std::string_view text = value ? value : "";
  if (text.empty() || text == "0") return false;
  if (text == "1") return true;
  return std::nullopt;
}

std::optional<std::string> EnvironmentFlag::refusal(const char* name) {
  const char* value = std::getenv(name);
  if (parse(value)) return std::nullopt;
  std::string text = std::string(name) + " is \"";
  // `value` is not null here, since null parses as false and has returned above.
  TerminalText::append(text, value, TerminalText::Form::quoted);
  return text + "\": set it to 1 for yes or 0 for no";
}

}  // namespace platform
