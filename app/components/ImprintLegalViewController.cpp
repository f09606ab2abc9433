// SPDX-License-Identifier: Apache-2.0
#include "app/components/ImprintLegalViewController.h"

#include "app/components/SideMenuButton.h"
#include "app/config/ColorHex.h"
#include "app/config/Logger.h"
#include "app/olderclient/ServerSettingsModel.h"
#include "kit/core/BrenvoldUtils.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/Device.h"

namespace brenvold {

using platform::ui::IndexPath;
using platform::ui::TableView;

// Lays out and fills a screen with styled text above a one-row table. loadView places both views
// and registers the cell class; viewDidLoad then connects the table to this controller and
// converts the imprint HTML. A tap on the row triggers the segue to the licences.
void ImprintLegalViewController::loadView() {
  ViewController::loadView();
  auto bounds = view()->bounds();
  // In bounds of 400 by 800 the text view is 368 by 400 and ends at y 416; the table starts at 424
  // and is 376 high.
  textView->setFrame({16, 16, bounds.width() - 32, bounds.height() / 2});
  textView->setEditable(false);
  tableView->setFrame(
      {0, textView->frame().maxY() + 8, bounds.width(), bounds.height() - textView->frame().maxY() - 8});
  // Has to precede the first dequeue in cellForRowAt, which uses the same identifier.
  tableView->registerCellClass<platform::ui::TableViewCell>(licencesCellIdentifier);
  view()->addSubview(textView);
  view()->addSubview(tableView);
}

void ImprintLegalViewController::viewDidLoad() {
  setTitle(platform::Bundle::main().localizedString("Imprint"));
  addSideMenuButton(shared_from_this());
  auto self = std::static_pointer_cast<ImprintLegalViewController>(shared_from_this());
  tableView->setDataSource(self);
  tableView->setDelegate(self);

  // One physical pixel: at scale 2 this is 0.5 points.
  textView->layer().borderWidth = 1 / platform::ui::Screen::main().scale;
  textView->layer().cornerRadius = 5;
  textView->layer().borderColor = colorWithRGBHex(0xCCCCCC);

  const auto& settings = settings_;
  // Missing settings and a missing text both become an empty string, which is still converted.
  std::string imprint = settings && settings->imprintText() ? *settings->imprintText() : std::string();
  auto styled = brenvoldkit::html(imprint, 16);
  if (styled) {
    textView->setAttributedText(std::move(styled).value());
  } else {
    // A failed conversion is only logged; the text view is left without the imprint and the rest
    // of the screen still works.
    Logger::shared().log(styled.error());
  }
}

void ImprintLegalViewController::menuButtonPressed() { revealSideMenu(*this); }

std::shared_ptr<platform::ui::TableViewCell> ImprintLegalViewController::cellForRowAt(TableView& table,
                                                                                      IndexPath indexPath) {
  if (indexPath.section == 0 && indexPath.item == 0) {
    auto cell = table.dequeueReusableCell(licencesCellIdentifier, indexPath);
    cell->textLabel()->setText(platform::Bundle::main().localizedString("Software Licences"));
    cell->setAccessoryType(platform::ui::TableViewCell::AccessoryType::disclosureIndicator);
    return cell;
  }
  return std::make_shared<platform::ui::TableViewCell>();
}

void ImprintLegalViewController::didSelectRowAt(TableView& table, IndexPath indexPath) {
  // Clears the highlight, so the row does not look selected when the user comes back.
  table.deselectRow(indexPath, true);
  // The interface file's segue from the licence cell.
  if (indexPath.section == 0 && indexPath.item == 0) triggerSegue(licencesSegueIdentifier);
}

}  // namespace brenvold
