// SPDX-License-Identifier: Apache-2.0
#include "platform/ui/DocumentPickerViewController.h"

#include <filesystem>

#include "platform/foundation/FileManager.h"

namespace platform::ui {

// Builds a plain export form and copies files into the folder typed there. The Export button hands
// the field's text to exportTo, which either shows a reason and leaves the picker up, or copies
// every file and dismisses it. The delegate is told from the dismissal's completion, for an export
// and a cancel alike.
DocumentPickerViewController::DocumentPickerViewController(std::vector<URL> urlsForExport)
    : urls_(std::move(urlsForExport)) {}

void DocumentPickerViewController::loadView() {
  ViewController::loadView();
  auto title = std::make_shared<Label>();
  title->setText("Export");
  view()->addSubview(title);
  for (const auto& url : urls_) {
    auto item = std::make_shared<Label>();
    item->setText("Item " + url.absoluteString());
    view()->addSubview(item);
  }
  destinationField_->setAccessibilityIdentifier("Destination");
  destinationField_->setPlaceholder("Destination folder");
  view()->addSubview(destinationField_);
  errorLabel_->setHidden(true);
  view()->addSubview(errorLabel_);
  auto button = [this](const char* text, std::function<void()> action) {
    auto made = std::make_shared<Button>(Button::ButtonType::system);
    made->setTitle(text);
    made->addTarget(ControlEvent::touchUpInside, std::move(action));
    view()->addSubview(made);
  };
  button("Export", [this] { exportTo(destinationField_->text()); });
  button("Cancel", [this] { cancel(); });
}

bool DocumentPickerViewController::exportTo(const std::string& destination) {
  // Loading comes first because loadView hides the error label; a later load would hide a reason
  // that fail had already shown.
  loadViewIfNeeded();
  const auto& files = FileManager::defaultManager();
  auto fail = [this](const std::string& reason) {
    errorLabel_->setText(reason);
    errorLabel_->setHidden(false);
    return false;
  };
  const std::filesystem::path folder(destination);
  if (destination.empty() || !files.isDirectory(folder)) return fail("No folder " + destination);
  std::vector<URL> exported;
  for (const auto& url : urls_) {
    if (!url.isFileURL()) return fail("Not a file: " + url.absoluteString());
    const std::filesystem::path source(url.path());
    // Only the last path component is kept: /a/b.txt goes to b.txt directly inside the folder.
    const auto target = folder / source.filename();
    if (auto error = files.copyItem(source, target)) return fail(error->message);
    // The typed folder may be relative, so the path is made absolute before it becomes a file URL
    // for the delegate.
    if (auto copied = URL::fileURLWithPath(std::filesystem::absolute(target).string())) exported.push_back(*copied);
  }
  errorLabel_->setHidden(true);
  // The completion holds the picker strongly, because the delegate receives it by reference, and
  // the delegate weakly, so one that is gone by then is skipped.
  dismiss(true, [weak = std::weak_ptr<DocumentPickerDelegate>(delegate_),
                 self = std::static_pointer_cast<DocumentPickerViewController>(shared_from_this()), exported] {
    if (auto delegate = weak.lock()) delegate->documentPickerDidPickDocumentsAtURLs(*self, exported);
  });
  return true;
}

void DocumentPickerViewController::cancel() {
  // The delegate is captured before the dismissal, so calling setDelegate while it runs does not
  // change who is told.
  dismiss(true, [weak = std::weak_ptr<DocumentPickerDelegate>(delegate_),
                 self = std::static_pointer_cast<DocumentPickerViewController>(shared_from_this())] {
    if (auto delegate = weak.lock()) delegate->documentPickerWasCancelled(*self);
  });
}

std::string DocumentPickerViewController::errorText() const {
  // The hidden flag decides, since a successful export hides the label but leaves the old reason
  // in its text.
  return errorLabel_->isHidden() ? std::string() : errorLabel_->text().value_or("");
}

}  // namespace platform::ui
