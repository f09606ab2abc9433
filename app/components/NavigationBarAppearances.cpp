// SPDX-License-Identifier: Apache-2.0
#include "app/components/NavigationBarAppearances.h"

#include "app/components/ShellConfiguration.h"
#include "app/config/ColorHex.h"
#include "app/config/Configuration.h"
#include "app/support/ViewControllerAdditions.h"

namespace brenvold {
namespace {

// Gives a navigation bar one of two looks, opaque or transparent. Each look is built as a single
// appearance and set for all three bar states here, so the bar keeps its colours when content
// scrolls under it or its height shrinks.
void applyToAllStates(platform::ui::NavigationBar& bar, const platform::ui::NavigationBarAppearance& appearance) {
  bar.setStandardAppearance(appearance);
  bar.setScrollEdgeAppearance(appearance);
  bar.setCompactAppearance(appearance);
}

}  // namespace

void applyOpaqueAppearance(platform::ui::NavigationBar& bar) {
  auto configuration = shellConfiguration();
  platform::ui::NavigationBarAppearance appearance;
  appearance.configureWithOpaqueBackground();
  auto title = configuration ? configuration->titleColor() : platform::Color::whiteColor();
  // Normal and large titles get the same colour, so it does not change when a large title
  // collapses.
  appearance.titleTextAttributes.foregroundColor = title;
  appearance.largeTitleTextAttributes.foregroundColor = title;
  appearance.backgroundColor = configuration ? configuration->navBarColor() : colorWithRGBHex(0x3C3C3C);
  applyToAllStates(bar, appearance);
}

void applyTransparentAppearance(platform::ui::NavigationBar& bar) {
  platform::ui::NavigationBarAppearance appearance;
  appearance.configureWithTransparentBackground();
  appearance.titleTextAttributes.foregroundColor = colorWithRGBHex(0x3C3C3C);
  appearance.largeTitleTextAttributes.foregroundColor = colorWithRGBHex(0x3C3C3C);
  // Set after the transparent set-up, so the bar ends up with this fill behind its titles.
  appearance.backgroundColor = colorWithRGBHex(0xFAFAFA);
  applyToAllStates(bar, appearance);
}

}  // namespace brenvold
