// SPDX-License-Identifier: Apache-2.0
#include "app/components/MarkdownText.h"

#include <cmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "kit/core/BrenvoldUtils.h"

namespace brenvold {

namespace {
// The size HTML import gives text that sets none.
constexpr double kImportFontSize = 12;
}  // namespace

brenvoldkit::Result<platform::AttributedString, platform::ErrorPtr> renderMarkdown(std::string_view markdown) {
  // cmark returns a malloc'd, null-terminated string, so it has to be released with `free`, not
  // `delete`.
  std::unique_ptr<char, decltype(&std::free)> html(
      cmark_markdown_to_html(markdown.data(), markdown.size(), CMARK_OPT_DEFAULT), &std::free);
  std::string page = "<style>" + std::string(kMarkdownStyleSheet) + "</style>";
  // Without HTML the page is the style sheet alone, and it is still imported.
  if (html) page += html.get();
  return brenvoldkit::html(page, kImportFontSize);
}

// Walks a copy of the runs, since adding attributes changes the text they came from. Runs without
// a font are left alone; with `points` 2, a 12-point run becomes 14.
void increaseFontSize(platform::AttributedString& text, double points) {
  const auto runs = text.runs();
  for (const auto& run : runs) {
    if (!run.attributes.font) continue;
    platform::TextAttributes larger;
    larger.font = run.attributes.font->withSize(run.attributes.font->pointSize + points);
    text.addAttributes(larger, run.location, run.length);
  }
}

// A run without line spacing counts as 0: with `points` 3 it gets 3, and a run that had 2 gets 5.
void increaseLineSpacing(platform::AttributedString& text, double points) {
  const auto runs = text.runs();
  for (const auto& run : runs) {
    platform::TextAttributes wider;
    wider.lineSpacing = run.attributes.lineSpacing.value_or(0) + points;
    text.addAttributes(wider, run.location, run.length);
  }
}

}  // namespace brenvold
