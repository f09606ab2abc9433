// SPDX-License-Identifier: Apache-2.0
#include "platform/ui/ScreenText.h"

#include <cstdio>

#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace platform::ui {
namespace {

void renderTree(const View& view, int depth, std::string& out) {
  if (!view.isVisible()) return;
  std::string details = view.screenText();
  bool line = view.kind() != "View" || !view.accessibilityIdentifier().empty() || !details.empty();
  if (line) {
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
    out += view.kind();
    if (!view.accessibilityIdentifier().empty()) out += " #" + view.accessibilityIdentifier();
    if (!details.empty()) out += " " + details;
    out += "\n";
  }
  for (const auto& sub : view.subviews()) {
    if (view.showsInScreenText(*sub)) renderTree(*sub, line ? depth + 1 : depth, out);
  }
}

}  // namespace

std::string ScreenText::quote(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      default: out += c;
    }
  }
  return out + "\"";
}

std::string ScreenText::number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  std::string out = text;
  while (out.back() == '0') out.pop_back();
  if (out.back() == '.') out.pop_back();
  return out == "-0" ? "0" : out;
}

std::string ScreenText::render(const View& view) {
  std::string out;
  renderTree(view, 0, out);
  return out;
}

std::string ScreenText::render(const Window& window) {
  std::string out;
  if (!window.isVisible()) return out;
  for (const auto& layer : window.subviews()) {
    if (!layer->isVisible()) continue;
    auto controller = layer->viewController();
    if (controller && controller->presentingViewController()) {
      out += "== presented ";
      out += toString(controller->effectivePresentationStyle());
      out += "\n";
    }
    renderTree(*layer, 0, out);
  }
  return out;
}

}  // namespace platform::ui
