// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/URL.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

namespace platform::ui {

class DocumentPickerViewController;

/// Hears how a document picker ended. Main thread.
class DocumentPickerDelegate {
 public:
  virtual ~DocumentPickerDelegate() = default;
  /// The files now at the chosen place.
  virtual void documentPickerDidPickDocumentsAtURLs(DocumentPickerViewController& picker,
                                                    const std::vector<URL>& urls) {
    (void)picker;
    (void)urls;
  }
  virtual void documentPickerWasCancelled(DocumentPickerViewController& picker) { (void)picker; }
};

/// The system's document picker in export mode: the user picks a place, and copies of the files
/// are put there. The place is a folder of this machine, typed into the field "Destination" (by a
/// test or the driver) and confirmed with "Export"; "Cancel" exports nothing. Either way the
/// picker dismisses itself before it tells its delegate.
class DocumentPickerViewController : public ViewController {
 public:
  /// Exports copies of the files at `urls` (file URLs).
  explicit DocumentPickerViewController(std::vector<URL> urlsForExport);

  const std::vector<URL>& urlsForExport() const { return urls_; }
  std::shared_ptr<DocumentPickerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<DocumentPickerDelegate> delegate) { delegate_ = std::move(delegate); }

  void loadView() override;

  // The user's side
  /// Copies the files into the folder `destination`. False, with the reason shown in the picker,
  /// when the folder is missing or one of the files cannot be copied (nothing is overwritten).
  bool exportTo(const std::string& destination);
  void cancel();
  /// Why the last export failed; empty when it did not.
  std::string errorText() const;

 private:
  std::vector<URL> urls_;
  std::weak_ptr<DocumentPickerDelegate> delegate_;
  std::shared_ptr<TextField> destinationField_ = std::make_shared<TextField>();
  std::shared_ptr<Label> errorLabel_ = std::make_shared<Label>();
};

}  // namespace platform::ui
