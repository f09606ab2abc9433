// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string_view>

#include "kit/core/Result.h"
#include "platform/foundation/AttributedString.h"
#include "platform/foundation/Error.h"

namespace brenvold {

/// The style sheet put in front of rendered Markdown.
inline constexpr std::string_view kMarkdownStyleSheet = "* {font-family: Helvetica } code, pre { font-family: Menlo }";

/// Markdown (CommonMark, default options: raw HTML is not passed through) as styled text, through
/// HTML with the style sheet above. Fails when the HTML cannot be imported.
brenvoldkit::Result<platform::AttributedString, platform::ErrorPtr> renderMarkdown(std::string_view markdown);

/// Every font run `points` larger.
void increaseFontSize(platform::AttributedString& text, double points);
/// The line spacing of every run `points` larger.
void increaseLineSpacing(platform::AttributedString& text, double points);

}  // namespace brenvold
