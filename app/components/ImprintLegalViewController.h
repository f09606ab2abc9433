// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

#include "platform/ui/TableView.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"

namespace brenvold {

// Declares a screen that is its own table data source and delegate, with a fixed table of one
// section and one row. The settings come in through the constructor and are read when the view
// loads, so they must be supplied up front. The two identifiers tie the row to its cell class and
// to its segue.
class ServerSettingsModel;

/// The organisation's imprint (server HTML of the settings it was made with, the signed-in user's,
/// shown as styled text) and a row that leads to the software licences.
class ImprintLegalViewController : public platform::ui::ViewController,
                                   public platform::ui::TableViewDataSource,
                                   public platform::ui::TableViewDelegate {
 public:
  // Null is allowed and gives an empty imprint.
  explicit ImprintLegalViewController(std::shared_ptr<const ServerSettingsModel> settings = nullptr)
      : settings_(std::move(settings)) {}

  static constexpr const char* licencesCellIdentifier = "softwareLicensesCell";
  // The segue is registered under this same constant in registerInformationScenes; the tap on the
  // row triggers it by name.
  static constexpr const char* licencesSegueIdentifier = "showSoftwareLicenses";

  // Created with the controller, so both views exist before loadView places them.
  std::shared_ptr<platform::ui::TextView> textView = std::make_shared<platform::ui::TextView>();
  std::shared_ptr<platform::ui::TableView> tableView = std::make_shared<platform::ui::TableView>();

  void loadView() override;
  void viewDidLoad() override;
  void menuButtonPressed();

  // Must agree with cellForRowAt, which fills only section 0, row 0.
  int numberOfSections(platform::ui::TableView&) override { return 1; }
  int numberOfRowsInSection(platform::ui::TableView&, int) override { return 1; }
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAt(platform::ui::TableView& tableView,
                                                            platform::ui::IndexPath indexPath) override;
  std::optional<double> heightForHeaderInSection(platform::ui::TableView&, int) override { return 18; }
  void didSelectRowAt(platform::ui::TableView& tableView, platform::ui::IndexPath indexPath) override;

 private:
  std::shared_ptr<const ServerSettingsModel> settings_;
};

}  // namespace brenvold
