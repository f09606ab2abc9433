// SPDX-License-Identifier: Apache-2.0
#include "app/education/AppSelectionCell.h"

#include "app/config/ColorHex.h"
#include "app/education/EditorCellViews.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/Image.h"

namespace brenvold {

using platform::ui::Rect;

namespace {

// Draws a row of the app picker from two independent inputs. The model gives icon, name and a
// subtitle worked out from the kind of content, while setIncluded alone drives the check box.
// Configuring a row therefore leaves its check mark as it was, and the owner has to call
// setIncluded as well.
constexpr std::uint32_t kCheckedTint = 0x45A4FF;

std::string kindText(const SelectableAppInfo::Content& content) {
  const auto& bundle = platform::Bundle::main();
  if (const auto* license = std::get_if<SelectableAppInfo::License>(&content)) {
    return platform::formatLocalized(bundle.localizedString("%d Licenses"),
                                     {std::to_string(license->info.availableCount())});
  }
  if (const auto* webClip = std::get_if<SelectableAppInfo::WebClip>(&content)) {
    // A web clip without a link gives an empty subtitle.
    return webClip->baseInfo.webClipUrl.value_or("");
  }
  if (std::holds_alternative<SelectableAppInfo::NativeApp>(content)) return bundle.localizedString("Native App");
  if (std::holds_alternative<SelectableAppInfo::PublicApp>(content)) return bundle.localizedString("Public App");
  return "";
}

}  // namespace

AppSelectionCell::AppSelectionCell() : CollectionViewModelCell(Rect(0, 0, 300, 70)) {
  imageView = addCellSubview<AsyncImageView>(*this, Rect(8, 8, 54, 54), "appIcon");
  titleLabel = addCellSubview<platform::ui::Label>(*this, Rect(70, 8, 190, 26), "appName");
  subtitleLabel = addCellSubview<platform::ui::Label>(*this, Rect(70, 36, 190, 26), "appKind");
  selectionImage = addCellSubview<platform::ui::ImageView>(*this, Rect(268, 23, 24, 24), "checkBox");
  // Needs selectionImage, so it comes after the subviews are made; a new row starts out unchecked.
  setIncluded(false);
}

void AppSelectionCell::awakeFromNib() { selectionImage->setTintColor(colorWithRGBHex(kCheckedTint)); }

void AppSelectionCell::configure() {
  if (!vm()) return;
  imageView->loadImage(vm()->iconUrl, kNoIconImageName);
  titleLabel->setText(vm()->name);
  subtitleLabel->setText(kindText(vm()->content));
}

void AppSelectionCell::setIncluded(bool included) {
  included_ = included;
  // Tint and image change together: blue with the active box, or a two-thirds white grey with the
  // default one.
  selectionImage->setTintColor(included ? colorWithRGBHex(kCheckedTint) : platform::Color::white(2.0 / 3.0));
  selectionImage->setImage(platform::ui::Image::named(included ? "cb_active" : "cb_default"));
}

// None before a model is set, so a blank row names no app.
std::optional<std::string> AppSelectionCell::includedAppUuid() const {
  return vm() ? std::optional<std::string>(vm()->appUuid) : std::nullopt;
}

}  // namespace brenvold
