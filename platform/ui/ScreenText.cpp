// SPDX-License-Identifier: Apache-2.0
#include "platform/ui/ScreenText.h"

#include <algorithm>
#include <cstdio>

#include "platform/foundation/TerminalText.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace platform::ui {
namespace {

void renderTree(const View& view, int depth, std::string& out) {
  if (!view.isVisible()) return;
  const std::string details = view.screenText();
  bool line = view.kind() != "View" || !view.accessibilityIdentifier().empty() || !details.empty();
  if (line) {
    // Room for the line at once, still growing by at least half: a long text is not moved again as
    // the screen grows around it.
    const std::size_t needed = out.size() + static_cast<std::size_t>(depth) * 2 + view.kind().size() +
                               view.accessibilityIdentifier().size() + details.size() + 4;
    if (out.capacity() < needed) out.reserve(std::max(needed, out.capacity() + out.capacity() / 2));
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
    // One line: a line break in a view's own text is no line of the screen either. The view's text,
    // perhaps long, goes into the screen as it is written out, not through copies of the line.
    TerminalText::append(out, view.kind(), TerminalText::Form::line);
    if (!view.accessibilityIdentifier().empty()) {
      out += " #";
      TerminalText::append(out, view.accessibilityIdentifier(), TerminalText::Form::line);
    }
    // One blank between the parts, also before a text that starts with its state (" disabled").
    if (const auto start = details.find_first_not_of(' '); start != std::string::npos) {
      out += ' ';
      TerminalText::append(out, std::string_view(details).substr(start), TerminalText::Form::line);
    }
    out += "\n";
  }
  for (const auto& sub : view.subviews()) {
    if (view.showsInScreenText(*sub)) renderTree(*sub, line ? depth + 1 : depth, out);
  }
}

/// Whether `layer` hides the layers under it: the root's screen, or a controller presented in a sheet
/// or over the full screen. Alerts and popovers leave the screen behind them in view.
bool coversWhatIsBehind(const View& layer) {
  const auto controller = layer.viewController();
  if (!controller) return false;
  if (!controller->presentingViewController()) return true;
  switch (controller->effectivePresentationStyle()) {
    case ModalPresentationStyle::fullScreen:
    case ModalPresentationStyle::pageSheet:
    case ModalPresentationStyle::formSheet:
    case ModalPresentationStyle::currentContext:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string ScreenText::quote(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  TerminalText::append(out, text, TerminalText::Form::quoted);
  out += '"';
  return out;
}

std::string ScreenText::escapeControls(std::string_view text) { return TerminalText::escaped(text); }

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
  // What a sheet covers is out of view: the layers from the last one that covers the screen on.
  const auto& layers = window.subviews();
  auto from = layers.begin();
  for (auto it = layers.begin(); it != layers.end(); ++it) {
    if ((*it)->isVisible() && coversWhatIsBehind(**it)) from = it;
  }
  for (auto it = from; it != layers.end(); ++it) {
    const auto& layer = *it;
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
