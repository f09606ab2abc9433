// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "kit/catalog/BrenvoldApp.h"
#include "kit/core/Result.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableViewController.h"
#include "platform/ui/TextField.h"

namespace brenvold {

class TeacherConsole;

/// Hears of a web link the form created (and only of successes).
class CreateWeblinkTableViewDelegate {
 public:
  virtual ~CreateWeblinkTableViewDelegate() = default;
  /// The app as the server returned it, after the form has closed.
  virtual void weblinkCreated(const brenvoldkit::BrenvoldApp& app) = 0;
};

/// The form on which a teacher adds a web link to the organisation's catalogue: name, address and
/// whether it opens full screen. The address must be an absolute http or https URL (surrounding
/// spaces are dropped); anything else is refused in the form and nothing is sent. The answer of a
/// teacher who left meanwhile does nothing. Main thread only.
class CreateWeblinkTableViewController : public platform::ui::TableViewController {
 public:
  explicit CreateWeblinkTableViewController(std::shared_ptr<TeacherConsole> console);

  /// Held strongly while the form is open.
  std::shared_ptr<CreateWeblinkTableViewDelegate> delegate;

  // Outlets (the interface file's views)
  std::shared_ptr<platform::ui::BarButtonItem> doneButton;
  std::shared_ptr<platform::ui::BarButtonItem> cancelButton;
  std::shared_ptr<platform::ui::Label> nameLabel;
  std::shared_ptr<platform::ui::Label> urlLabel;
  std::shared_ptr<platform::ui::Label> fullScreenLabel;
  std::shared_ptr<platform::ui::TextField> nameTextField;
  std::shared_ptr<platform::ui::TextField> urlTextField;
  std::shared_ptr<platform::ui::Switch> fullScreenSwitch;
  /// Says why an address was refused; hidden otherwise.
  std::shared_ptr<platform::ui::Label> urlProblemLabel;

  /// The address a typed text stands for: the text without surrounding spaces when that is an
  /// absolute http or https URL with a host; none otherwise.
  static std::optional<std::string> webLinkAddress(const std::string& typed);

  void loadView() override;
  void viewDidLoad() override;
  int numberOfSections(platform::ui::TableView& tableView) override;
  int numberOfRowsInSection(platform::ui::TableView& tableView, int section) override;
  std::optional<std::string> titleForFooterInSection(platform::ui::TableView& tableView, int section) override;

  /// Done is enabled while both texts have a character.
  virtual void updateDoneButton();
  virtual void createWeblink(const std::string& url, const std::string& name, bool fullScreen);
  void doneButtonClicked();
  void cancelButtonClicked();

 private:
  void weblinkCreationFinished(brenvoldkit::Result<brenvoldkit::BrenvoldApp> result);

  std::shared_ptr<TeacherConsole> console_;
};

}  // namespace brenvold
