// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <string_view>

namespace platform {

/// Appends `text` as a JSON string, as `dumpJson` writes one (text that is not UTF-8 with U+FFFD in
/// place of each invalid sequence): for JSON written a piece at a time, without a tree of it.
void appendJsonString(std::string_view text, std::string& out);

}  // namespace platform
