// SPDX-License-Identifier: Apache-2.0
#include "app/components/SoftwareLicensesViewController.h"

#include "app/components/MarkdownText.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"

namespace brenvold {

// Shows the licence notices in a read-only text view and keeps the reading place when the view
// changes size. A missing file, a failed read and a failed rendering all end in the same fallback
// text. viewWillTransitionToSize stores the place before the new layout, and viewDidLayoutSubviews
// restores it from the new content height.
std::optional<std::string> loadAcknowledgements() {
  auto path = platform::Bundle::main().pathForResource("Acknowledgements", "markdown");
  if (!path) return std::nullopt;
  auto text = platform::FileManager::defaultManager().contentsOfFile(*path);
  if (!text) return std::nullopt;
  return text.value();
}

void SoftwareLicensesViewController::loadView() {
  ViewController::loadView();
  textView->setFrame(view()->bounds());
  textView->setEditable(false);
  textView->setAutoresizingMask(platform::ui::AutoresizingMask::flexibleWidth |
                                platform::ui::AutoresizingMask::flexibleHeight);
  view()->addSubview(textView);
}

void SoftwareLicensesViewController::viewDidLoad() {
  if (auto markdown = loadAcknowledgements()) {
    auto styled = renderMarkdown(*markdown);
    if (styled) {
      textView->setAttributedText(std::move(styled).value());
      return;
    }
  }
  textView->setAttributedText(platform::AttributedString(fallbackText));
}

void SoftwareLicensesViewController::viewWillTransitionToSize(platform::ui::Size size) {
  ViewController::viewWillTransitionToSize(size);
  // A fraction survives rewrapping: offset 500 in a 2000-point text gives 0.25, which becomes 400
  // if the text is then 1600 high. A height of 0 is caught to avoid dividing by it.
  double height = textView->contentSize().height;
  percentOfScroll = height == 0 ? 0 : textView->contentOffset().y / height;
}

void SoftwareLicensesViewController::viewDidLayoutSubviews() {
  ViewController::viewDidLayoutSubviews();
  textView->setContentOffset({0, textView->contentSize().height * percentOfScroll});
}

}  // namespace brenvold
